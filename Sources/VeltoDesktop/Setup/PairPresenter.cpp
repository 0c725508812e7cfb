/*
 * Drives the pair step over SetupModel's enrollment form and prompt. The typed address is capped
 * and checked through VeltoServer::fromAddress when the pairing page is asked for, or when an
 * error about the address waits to be cleared. The page then goes to the browser through
 * UrlOpening, and a counter lets only the latest opener's answer count. The stage is recomputed
 * from the model's prompt, its enrollments and whether the browser is awaited, whenever one of
 * them changes. A new confirming stage can fill in the address from its link, and ConfirmationHold
 * decides when confirming may act.
 */
#include "VeltoDesktop/Setup/PairPresenter.hpp"

#include "VeltoDesktop/Desktop/UrlOpening.hpp"
#include "VeltoDesktop/Model/AssignNotifying.hpp"
#include "VeltoDesktop/Presentation/ProfileBadge.hpp"
#include "VeltoDesktop/Presentation/ServerAuthority.hpp"
#include "VeltoDesktop/Setup/PairStepTexts.hpp"
#include "VeltoDesktop/Setup/SetupErrorText.hpp"
#include "VeltoDesktop/Setup/SetupModel.hpp"
#include "VeltoDesktop/Support/DisplayText.hpp"
#include "VeltoDesktop/Support/UserTexts.hpp"
#include "VeltoDevice/Server/ServerError.hpp"
#include "VeltoDevice/Server/VeltoServer.hpp"
#include "VeltoDevice/Support/Ascii.hpp"
#include "VeltoDevice/Support/UnicodeText.hpp"

#include <boost/url/parse.hpp>

#include <QPointer>
#include <QStringList>
#include <exception>

namespace velto {

namespace {

// Added by withScheme, and stripped without regard to case from the saved address and from
// addresses taken out of links.
constexpr std::string_view secureScheme = "https://";

// The first character must be a letter; later ones may also be digits, "+", "-" or ".".
bool isSchemeCharacter(char c, bool isFirst) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (isFirst)
        return letter;
    return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

/// Whether the text starts with a scheme (RFC 3986: a letter, then letters, digits, "+", "-", ".")
/// and "://".
bool startsWithScheme(std::string_view text) {
    std::size_t index = 0;
    while (index < text.size() && isSchemeCharacter(text[index], index == 0))
        ++index;
    // When index reaches the end, substr gives an empty view, so a text made only of scheme
    // characters yields false.
    return index > 0 && text.substr(index).substr(0, 3) == "://";
}

/// At most `PairPresenter::maximumFieldLength` characters, cut between characters.
std::string capped(std::string text) {
    // UTF-8 never uses fewer bytes than UTF-16 units, so a text of at most 2048 bytes is already
    // short enough and is returned unchanged.
    if (text.size() <= static_cast<std::size_t>(PairPresenter::maximumFieldLength))
        return text;
    auto shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (shown.size() <= PairPresenter::maximumFieldLength)
        return text;
    // The length is counted in UTF-16 units; a 3000-character ASCII text keeps its first 2048
    // characters.
    shown.truncate(PairPresenter::maximumFieldLength);
    // Dropping a trailing high surrogate keeps a surrogate pair from being split at the cut.
    if (shown.back().isHighSurrogate())
        shown.chop(1);
    return shown.toStdString();
}

/// Whether the code field holds a whole enrollment link rather than codes.
bool isLinkText(std::string_view text) {
    // Leading and trailing white space is ignored, and only a text that parses as a whole URI with
    // the enrollment scheme counts as a link.
    auto url = boost::urls::parse_uri(unicode::trimmingWhitespace(text));
    return url && EnrollmentLink::hasScheme(*url);
}

} // namespace

PairPresenter::PairPresenter(SetupModel& model, UrlOpening& opener, SetupTaskStart start,
                             std::unique_ptr<SingleShotTimer> hold, QObject* parent)
    : QObject(parent), model_(model), opener_(opener), start_(std::move(start)),
      hold_(model_.enrollmentPrompt(), std::move(hold)) {
    // Only a leading scheme goes: the rest of the saved address stays as the user typed it.
    std::string saved = model_.enrollmentForm().serverAddress();
    if (asciiLowercased(std::string_view(saved).substr(0, secureScheme.size())) == secureScheme)
        saved.erase(0, secureScheme.size());
    address_ = capped(std::move(saved));

    auto& form = model_.enrollmentForm();
    connect(&form, &EnrollmentForm::codeChanged, this, &PairPresenter::codeChanged);
    connect(&form, &EnrollmentForm::errorChanged, this, &PairPresenter::codeErrorChanged);
    connect(&model_, &SetupModel::enrollmentPromptChanged, this, &PairPresenter::refreshStage);
    connect(&model_, &SetupModel::enrollmentInFlightChanged, this, &PairPresenter::refreshStage);
    connect(&model_, &SetupModel::organizationsChanged, this, &PairPresenter::refreshStage);
    connect(&hold_, &ConfirmationHold::noticeChanged, this, &PairPresenter::replacedNoticeChanged);
    connect(&hold_, &ConfirmationHold::heldChanged, this, &PairPresenter::refreshCanConfirm);
    // The first stage is set directly, without takeAddressOf, so the saved address is what the
    // step starts with.
    stage_ = PairStage::of(model_.enrollmentPrompt(), model_.enrollments(), isWaitingForBrowser_);
    // Sets canConfirm_ and isHeld_ to match the first stage and the hold.
    refreshCanConfirm();
}

std::string PairPresenter::withScheme(std::string_view text) {
    const auto trimmed = unicode::trimmingWhitespace(text);
    if (startsWithScheme(trimmed))
        return std::string(trimmed);
    return std::string(secureScheme) + std::string(trimmed);
}

void PairPresenter::setAddress(std::string address) {
    // address_ is checked below rather than the argument, which has been moved from.
    assignNotifying(*this, address_, capped(std::move(address)), &PairPresenter::addressChanged);
    auto& form = model_.enrollmentForm();
    // The code field's error counts as being about the address only while the form still shows
    // that same text; an error that has since replaced it is left alone.
    const bool codeErrorAboutAddress = codeErrorAboutAddress_ && form.error() == codeErrorAboutAddress_;
    if (!addressError_ && !codeErrorAboutAddress)
        return;
    // Nothing is cleared until the address names a server; a failed check leaves both errors in
    // place.
    try {
        VeltoServer::fromAddress(withScheme(address_));
    } catch (const std::exception&) {
        return;
    }
    assignNotifying(*this, addressError_, std::nullopt, &PairPresenter::addressErrorChanged);
    if (codeErrorAboutAddress) {
        codeErrorAboutAddress_.reset();
        form.setError(std::nullopt);
    }
}

void PairPresenter::setShowsCodeEntry(bool shows) {
    assignNotifying(*this, showsCodeEntry_, shows, &PairPresenter::showsCodeEntryChanged);
}

void PairPresenter::refreshStage() {
    auto stage = PairStage::of(model_.enrollmentPrompt(), model_.enrollments(), isWaitingForBrowser_);
    // The address is taken from the stage only when the stage changes, so a refresh with an
    // unchanged stage does not overwrite what the user has typed since.
    if (!(stage == stage_))
        takeAddressOf(stage);
    // The hold follows the prompt before refreshCanConfirm runs, so the held state it reads
    // belongs to the current prompt.
    hold_.follow(model_.enrollmentPrompt());
    assignNotifying(*this, stage_, std::move(stage), &PairPresenter::stageChanged);
    refreshCanConfirm();
}

void PairPresenter::refreshCanConfirm() {
    // can and held are never both true, and both are false outside confirming; one signal covers
    // both because canConfirm and heldReason share it.
    const bool confirming = stage_.kind() == PairStage::Case::confirming;
    const bool can = confirming && !hold_.isHeld();
    const bool held = confirming && hold_.isHeld();
    if (can == canConfirm_ && held == isHeld_)
        return;
    canConfirm_ = can;
    isHeld_ = held;
    Q_EMIT canConfirmChanged();
}

void PairPresenter::takeAddressOf(const PairStage& stage) {
    const auto* confirming = stage.as<PairStage::Confirming>();
    if (!confirming)
        return;
    const auto& link = confirming->gate.proposal().link;
    // The link came from the code field, so its address is already the typed one.
    if (typedLink_ && *typedLink_ == link)
        return;
    // The form took the link's code when it has one only; the address goes with it.
    if (link.codes().size() != 1)
        return;
    std::string address(link.server().baseURL().buffer());
    if (asciiLowercased(std::string_view(address).substr(0, secureScheme.size())) == secureScheme)
        address.erase(0, secureScheme.size());
    // Through setAddress, so an address error that this server resolves is cleared too.
    setAddress(std::move(address));
}

bool PairPresenter::confirmsTypedCode() const {
    const auto* confirming = stage_.as<PairStage::Confirming>();
    return confirming && typedLink_ && *typedLink_ == confirming->gate.proposal().link;
}

std::optional<boost::urls::url> PairPresenter::pairingPage() {
    // Cleared first, so an earlier error does not outlive a new attempt.
    assignNotifying(*this, addressError_, std::nullopt, &PairPresenter::addressErrorChanged);
    std::optional<VeltoServer> server;
    try {
        server = VeltoServer::fromAddress(withScheme(address_));
    } catch (const std::exception& error) {
        assignNotifying(*this, addressError_, SetupErrorText::of(error), &PairPresenter::addressErrorChanged);
        return std::nullopt;
    }
    // The form remembers the server's own base URL, not the text as typed.
    model_.enrollmentForm().setServerAddress(std::string(server->baseURL().buffer()));
    return server->macPairingPage();
}

void PairPresenter::openPairingPage() {
    auto page = pairingPage();
    if (!page)
        return;
    // Only the latest request's answer counts: an earlier opener may answer after it.
    const auto request = ++pageRequests_;
    // The QPointer drops the answer when the presenter is gone before the opener replies; the page
    // text is copied because the url does not outlive this call.
    opener_.open(*page, [self = QPointer<PairPresenter>(this), request,
                         shown = std::string(page->buffer())](bool opened) mutable {
        if (self && request == self->pageRequests_)
            self->pageOpened(std::move(shown), opened);
    });
}

void PairPresenter::pageOpened(std::string page, bool opened) {
    // A page no browser took leaves nothing to wait for: it is shown for the user to open by hand.
    assignNotifying(*this, unopenedPage_, opened ? std::nullopt : std::optional<std::string>(std::move(page)),
                    &PairPresenter::unopenedPageChanged);
    isWaitingForBrowser_ = opened;
    refreshStage();
}

void PairPresenter::submitCode() {
    auto& form = model_.enrollmentForm();
    // An earlier error about the address stops counting as one, since every error on this submit
    // is set again below.
    codeErrorAboutAddress_.reset();
    // A code without an address: what is missing, rather than that "https://" is no address. A whole
    // link pasted into the code field carries its own, or says what is wrong with it.
    const bool pastedLink = isLinkText(form.code());
    // An empty code goes on to form.link(), which decides what is wrong with it.
    if (unicode::trimmingWhitespace(address_).empty() && !form.code().empty() && !pastedLink) {
        codeErrorAboutAddress_ = UserTexts::codeNeedsAddress().toStdString();
        form.setError(codeErrorAboutAddress_);
        return;
    }
    form.setServerAddress(withScheme(address_));
    std::optional<EnrollmentLink> link;
    try {
        link = form.link();
    } catch (const std::exception& error) {
        form.setError(SetupErrorText::ofCode(error, form.code()));
        // Errors from the server address are marked as being about the address, so a later valid
        // address in setAddress clears them.
        if (dynamic_cast<const ServerError*>(&error))
            codeErrorAboutAddress_ = form.error();
        return;
    }
    // A whole link pasted in is a link like any other, from whichever page: it keeps the warning.
    if (pastedLink)
        typedLink_.reset();
    else
        typedLink_ = *link;
    model_.propose(*link);
}

void PairPresenter::cancelPairing() {
    // The model keeps a prompt whose codes are being spent.
    model_.dismissPrompt();
    ++pageRequests_; // an opener that answers later no longer counts
    isWaitingForBrowser_ = false;
    // No page is left to open by hand after a cancel.
    assignNotifying(*this, unopenedPage_, std::nullopt, &PairPresenter::unopenedPageChanged);
    refreshStage();
}

void PairPresenter::confirmPairing() {
    const auto* confirming = stage_.as<PairStage::Confirming>();
    // Nothing happens while the link is held or when no link is waiting for confirmation.
    if (!canConfirm_ || !confirming)
        return;
    // The label names the task that start_ runs; the model's confirmation is built from the
    // proposal on show.
    start_("confirm the enrollment", model_.confirmEnrollment(confirming->gate.proposal()));
}

QString PairPresenter::addressErrorText() const {
    return addressError_ ? DisplayText::sentence(*addressError_) : QString();
}

QString PairPresenter::unopenedPageText() const {
    // Our own URL of a validated server: ASCII, and copied as it stands.
    return unopenedPage_ ? QString::fromStdString(*unopenedPage_) : QString();
}

QString PairPresenter::codeEntryToggle() const {
    return UserTexts::codeEntryToggle(showsCodeEntry_);
}

QString PairPresenter::codeText() const {
    return QString::fromStdString(model_.enrollmentForm().code());
}

void PairPresenter::setCodeText(const QString& code) {
    // Cut to maximumFieldLength UTF-16 units before the form stores it.
    model_.enrollmentForm().setCode(code.left(maximumFieldLength).toStdString());
}

QString PairPresenter::codeErrorText() const {
    const auto& error = model_.enrollmentForm().error();
    return error ? DisplayText::sentence(*error) : QString();
}

QString PairPresenter::stageName() const {
    const auto name = stage_.name();
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

QString PairPresenter::title() const {
    return PairStepTexts::title(stage_);
}

QString PairPresenter::message() const {
    return PairStepTexts::message(stage_, confirmsTypedCode());
}

QVariantMap PairPresenter::avatar() const {
    const auto* paired = stage_.as<PairStage::Paired>();
    // Only the first enrollment's user is shown; any other stage, or no enrollment, gives an empty
    // map.
    if (!paired || paired->enrollments.empty())
        return {};
    const ProfileBadge user(paired->enrollments.front().user);
    return {{QStringLiteral("address"), QString::fromStdString(user.avatarAddress)},
            {QStringLiteral("initial"), user.initial}};
}

QString PairPresenter::confirmedSpoken() const {
    // Built from the same map the view shows, so what is read aloud matches the screen.
    const auto confirmation = this->confirmation();
    if (confirmation.isEmpty())
        return {};
    const auto codes = confirmation.value(QStringLiteral("codes")).toStringList();
    // Two parts: the server label with the authority, then the codes label for that count with the
    // codes joined by ", ".
    return UserTexts::spoken({UserTexts::labels().value(QStringLiteral("server")).toString() + ' ' +
                                  confirmation.value(QStringLiteral("authority")).toString(),
                              UserTexts::promptCodesLabel(static_cast<int>(codes.size())) + ' ' +
                                  codes.join(QStringLiteral(", "))});
}

QVariantMap PairPresenter::confirmation() const {
    const auto* confirming = stage_.as<PairStage::Confirming>();
    if (!confirming)
        return {};
    const auto& proposal = confirming->gate.proposal();
    const ServerAuthority server(proposal.link.server());
    QStringList codes;
    for (const auto& code : proposal.displayCodes())
        codes.push_back(QString::fromStdString(code));
    const auto count = static_cast<int>(proposal.organizationCount());
    // Tiles show only when there are codes and exactly one organization: two codes for one
    // organization show tiles with the first code, while two organizations show none.
    const bool showsTiles = !codes.isEmpty() && count == 1;
    return {{QStringLiteral("authority"), server.authority},
            {QStringLiteral("address"), server.address},
            {QStringLiteral("cleartextNote"), server.cleartextNote.value_or(QString())},
            {QStringLiteral("showsTiles"), showsTiles},
            {QStringLiteral("tileCode"), showsTiles ? codes.front() : QString()},
            {QStringLiteral("countLine"), UserTexts::joinsOrganizations(count)},
            {QStringLiteral("codes"), codes}};
}

} // namespace velto
