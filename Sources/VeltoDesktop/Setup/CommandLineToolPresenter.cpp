/*
 * Presents the command-line tool step over SetupModel. It forwards the model's refusal and
 * installing signals as its own, runs the install coroutine, and builds the notice from the
 * model's refusal, its own failure sentence and a flag set on the first successful install. The
 * by-hand command shows only beside a shown failure while the link's state is notInstalled.
 */
#include "VeltoDesktop/Setup/CommandLineToolPresenter.hpp"

#include "VeltoDesktop/Setup/SetupModel.hpp"
#include "VeltoDesktop/Setup/SetupNotice.hpp"
#include "VeltoDesktop/Support/UserTexts.hpp"
#include "VeltoDevice/Support/Exceptions.hpp"

#include <QPointer>
#include <exception>
#include <optional>

namespace velto {

CommandLineToolPresenter::CommandLineToolPresenter(SetupModel& model, QObject* parent)
    : QObject(parent), model_(model) {
    connect(&model_, &SetupModel::commandLineToolRefusalChanged, this,
            &CommandLineToolPresenter::noticeChanged);
    connect(&model_, &SetupModel::isInstallingCommandLineToolChanged, this,
            &CommandLineToolPresenter::isInstallingChanged);
}

void CommandLineToolPresenter::refresh() {
    model_.refreshCommandLineTool();
}

bool CommandLineToolPresenter::isOffered() const {
    const auto state = model_.commandLineToolState();
    // Only notInstalled and taken offer the step; every other state skips it.
    return state == CommandLineToolState::notInstalled || state == CommandLineToolState::taken;
}

bool CommandLineToolPresenter::isInstalling() const {
    return model_.isInstallingCommandLineTool();
}

boost::asio::awaitable<bool> CommandLineToolPresenter::install() {
    // The presenter may be destroyed while the install is suspended, so every later use of this
    // goes through the QPointer; the model is taken as a local reference so the coroutine never
    // reads model_ through this.
    QPointer<CommandLineToolPresenter> self(this);
    auto& model = model_;
    // Cleared before the first suspension, while this is still surely alive.
    setFailure(std::nullopt);
    std::optional<CommandLineToolInstall> outcome;
    std::exception_ptr failure;
    try {
        auto installing = model.installCommandLineTool();
        outcome = co_await std::move(installing);
    } catch (...) {
        failure = std::current_exception();
    }
    // A cancellation is rethrown without a failure sentence; any other exception becomes the
    // notice if the presenter still lives, and is then rethrown.
    if (failure) {
        if (self && !isCancellation(failure))
            self->setFailure(describe(failure));
        std::rethrow_exception(failure);
    }
    const bool installed = outcome && outcome->kind == CommandLineToolInstall::Case::installed;
    // noticeChanged fires only on the first successful install; later ones change nothing shown.
    if (installed && self && !self->hasInstalled_) {
        self->hasInstalled_ = true;
        Q_EMIT self->noticeChanged();
    }
    co_return installed;
}

void CommandLineToolPresenter::setFailure(std::optional<std::string> sentence) {
    if (failure_ == sentence)
        return;
    failure_ = std::move(sentence);
    Q_EMIT noticeChanged();
}

std::optional<std::string> CommandLineToolPresenter::shownFailure() const {
    // The model's refusal is the install's own answer; a failure is what ended the install instead.
    auto refusal = model_.commandLineToolRefusal();
    // When both exist, the model's refusal is shown rather than the local failure.
    return refusal ? refusal : failure_;
}

QVariantMap CommandLineToolPresenter::notice() const {
    if (auto failure = shownFailure())
        return SetupNotice::map(SetupNotice::failure(failure));
    if (hasInstalled_)
        return SetupNotice::map(SetupNotice{UserTexts::commandLineToolInstalled(), Tint::green});
    return {};
}

QString CommandLineToolPresenter::byHand() const {
    // A failure with nothing in the link's place can be got round by hand; one about another program
    // there cannot.
    if (!shownFailure() || model_.commandLineToolState() != CommandLineToolState::notInstalled)
        return {};
    // No manual command from the model gives an empty string.
    return QString::fromStdString(model_.manualInstallCommand().value_or(std::string()));
}

} // namespace velto
