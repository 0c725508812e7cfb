/*
 * Sets up the application's shared QML engine lazily: the constructor pins the Quick Controls
 * style, chooses the scene graph and makes the look, artwork and picture objects, while engine()
 * builds the QQmlEngine on its first call, registers the image providers and context properties,
 * and returns the same engine on later calls. The destructor resets the engine before the members
 * it refers to.
 */
#include "VeltoDesktop/Windows/Views/ViewEngine.hpp"

#include "VeltoDesktop/Support/UserTexts.hpp"
#include "VeltoDesktop/Windows/Views/AccessibleControls.hpp"
#include "VeltoDesktop/Windows/Views/FocusInView.hpp"
#include "VeltoDesktop/Windows/Views/GlowImageProvider.hpp"
#include "VeltoDesktop/Windows/Views/RemoteImageProvider.hpp"
#include "VeltoDesktop/Windows/Views/ShadowImageProvider.hpp"
#include "VeltoDesktop/Windows/Views/SymbolImageProvider.hpp"

#include <QQmlContext>
#include <QQuickStyle>

namespace velto {

void ViewEngine::pinStyle() {
    // The static local's initialiser runs once per process however many ViewEngine objects are
    // made, so the style is set before any engine exists.
    static const bool pinned = [] {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        return true;
    }();
    (void)pinned;
}

ViewEngine::ViewEngine(PhotosModel* photos, RemoteImageCache& remote, BrandArtwork artwork,
                       DesktopAppearance* appearance)
    : artwork_(std::move(artwork)), remote_(remote) {
    pinStyle();
    // Called here, before any window can be made, because the scene graph has to be chosen before
    // the first window.
    SceneGraphWatch::chooseBeforeFirstWindow();
    look_ = std::make_unique<DesktopLook>(appearance);
    artworkSources_ = std::make_unique<ArtworkSources>(artwork_);
    pictures_ = std::make_unique<PictureSources>(remote, photos);
}

QQmlEngine& ViewEngine::engine() {
    if (engine_)
        return *engine_;
    // The providers capture the remote cache by reference and the picture sources by raw pointer;
    // this holds because the destructor resets the engine, and with it the providers, before these
    // members go.
    auto& remote = remote_;
    engine_ = std::make_unique<QQmlEngine>();
    AccessibleControls::install(announcer_);
    engine_->addImportPath(QStringLiteral("qrc:/"));
    engine_->setIncubationController(&incubation_);
    // The ink is passed by value, so it is copied at this call, and a later palette change does
    // not reach the symbol provider.
    engine_->addImageProvider(QStringLiteral("symbol"), new SymbolImageProvider(artwork_, palette().ink()));
    engine_->addImageProvider(QStringLiteral("shadow"), new ShadowImageProvider());
    engine_->addImageProvider(QStringLiteral("glow"), new GlowImageProvider());
    engine_->addImageProvider(QStringLiteral("remote"), new RemoteImageProvider([&remote](std::uint64_t id) {
                                  return remote.imageForId(id);
                              }));
    auto* pictures = pictures_.get();
    engine_->addImageProvider(QStringLiteral("photo"), new RemoteImageProvider([pictures](std::uint64_t id) {
                                  return pictures->photoForId(id);
                              }));
    // Set on the root context, these names are visible to every component this engine creates.
    auto* context = engine_->rootContext();
    context->setContextProperty(QStringLiteral("theme"), &palette());
    context->setContextProperty(QStringLiteral("textSizes"), &textSizes());
    context->setContextProperty(QStringLiteral("pictures"), pictures_.get());
    context->setContextProperty(QStringLiteral("artwork"), artworkSources_.get());
    context->setContextProperty(QStringLiteral("userTexts"), UserTexts::labels());
    context->setContextProperty(QStringLiteral("focusInView"), new FocusInView(engine_.get()));
    context->setContextProperty(QStringLiteral("announcer"), &announcer_);
    return *engine_;
}

ViewEngine::~ViewEngine() {
    // The engine goes first: its providers and bindings point at the objects below.
    engine_.reset();
}

} // namespace velto
