/*
 * Connects the setup flow to the application model: each step's narrow model is built over the
 * same AppModel, and the flow's task starter spawns its tasks into that model.
 */
#include "VeltoDesktop/Setup/AppSetupModel.hpp"

#include "VeltoDesktop/Model/AppModel.hpp"

namespace velto {

AppSetupModel::AppSetupModel(AppModel& model, std::function<void()> openSettings)
    : model_(model), pair_(model), federation_(model), monitoring_(model), commandLineTool_(model),
      openAtLogin_(model, std::move(openSettings)) {}

SetupFlow::Dependencies AppSetupModel::flowDependencies(UrlOpening& opener,
                                                        boost::asio::any_io_executor main) {
    // Captures the AppModel by reference, so it must outlive every task start made through the
    // returned dependencies; each task is spawned under its operation name.
    SetupTaskStart start = [&model = model_](std::string operation, boost::asio::awaitable<void> task) {
        model.spawn(operation, std::move(task));
    };
    return {pair_, federation_, monitoring_,     commandLineTool_, openAtLogin_,
            *this, opener,      std::move(main), std::move(start)};
}

void AppSetupModel::setHasFinishedSetup(bool finished) {
    model_.preferences().setHasFinishedSetup(finished);
}

} // namespace velto
