/*
 * Builds the module's windows on one ViewEngine from the executable's Context. The engine, panel
 * and enrollment window are made at construction. The setup window is made at the first showSetup
 * and kept afterwards, so later shows reuse it. The panel and windows hold the engine, so it is
 * made first and reset last.
 */
#include "VeltoDesktop/Windows/QuickModuleWindows.hpp"

#include "VeltoDesktop/Setup/IllustrationClock.hpp"
#include "VeltoDesktop/Windows/Setup/SetupWindow.hpp"
#include "VeltoDesktop/Windows/Views/EnrollmentWindow.hpp"
#include "VeltoDesktop/Windows/Views/MenuPanel.hpp"
#include "VeltoDesktop/Windows/Views/ViewEngine.hpp"

namespace velto {

QuickModuleWindows::QuickModuleWindows(Context context) : context_(std::move(context)) {
    // remote, menu and prompt must be non-null: they are dereferenced here and below.
    views_ =
        std::make_unique<ViewEngine>(context_.photos, *context_.remote, BrandArtwork(), context_.appearance);
    panel_ = std::make_unique<MenuPanel>(*views_, *context_.menu, MenuPanel::system());
    enrollmentWindow_ = std::make_unique<EnrollmentWindow>(*context_.prompt, *views_);
}

QuickModuleWindows::~QuickModuleWindows() {
    // Windows before the engine they are drawn in.
    setupWindow_.reset();
    enrollmentWindow_.reset();
    panel_.reset();
    views_.reset();
}

StatusPanel& QuickModuleWindows::panel() {
    return *panel_;
}

void QuickModuleWindows::showEnrollmentPrompt() {
    enrollmentWindow_->show(setupWindow_ ? setupWindow_->window() : nullptr);
}

void QuickModuleWindows::showSetup() {
    if (!setupWindow_) {
        // Captures the raw engine pointer, which stays valid because the destructor resets
        // setupWindow_ before views_.
        std::function<QQmlEngine&()> makeEngine = [views = views_.get()]() -> QQmlEngine& {
            return views->engine();
        };
        setupWindow_ = std::make_unique<SetupWindow>(
            SetupWindow::Dependencies{context_.setupFlow(),
                                      SetupWindow::Engine(std::move(makeEngine)),
                                      context_.remote,
                                      context_.motion,
                                      &IllustrationClock::systemNow,
                                      &views_->sceneGraph(),
                                      {},
                                      &views_->textSizes()});
        // setupClosed is copied, and an empty one is skipped; with the setup window as context,
        // the connection ends with it.
        QObject::connect(setupWindow_.get(), &SetupWindow::closed, setupWindow_.get(),
                         [closed = context_.setupClosed] {
                             if (closed)
                                 closed();
                         });
    }
    setupWindow_->show();
}

bool QuickModuleWindows::isSetupOpen() const {
    // The object outlives its closes; only a live QQuickView counts as open.
    return setupWindow_ && setupWindow_->window();
}

} // namespace velto
