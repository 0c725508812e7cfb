#include "VeltoDesktop/Setup/CommandLineToolPresenter.hpp"

#include "VeltoDesktop/Setup/SetupModel.hpp"
#include "VeltoDesktop/Setup/SetupNotice.hpp"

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
    return state == CommandLineToolState::notInstalled || state == CommandLineToolState::taken;
}

bool CommandLineToolPresenter::isInstalling() const {
    return model_.isInstallingCommandLineTool();
}

boost::asio::awaitable<bool> CommandLineToolPresenter::install() {
    auto& model = model_;
    std::optional<CommandLineToolInstall> outcome;
    try {
        auto installing = model.installCommandLineTool();
        outcome = co_await std::move(installing);
    } catch (...) {
    }
    co_return outcome && outcome->kind == CommandLineToolInstall::Case::installed;
}

QVariantMap CommandLineToolPresenter::notice() const {
    return SetupNotice::map(SetupNotice::commandLineTool(model_.commandLineToolRefusal()));
}

} // namespace velto
