#pragma once

#include "VeltoDesktop/Presentation/RemoteImageCache.hpp"
#include "VeltoDesktop/Views/ArtworkSources.hpp"
#include "VeltoDesktop/Views/BrandArtwork.hpp"
#include "VeltoDesktop/Views/DesktopLook.hpp"
#include "VeltoDesktop/Views/PictureSources.hpp"
#include "VeltoDesktop/Views/ViewPalette.hpp"
#include "VeltoDesktop/Windows/Views/Announcer.hpp"
#include "VeltoDesktop/Windows/Views/SceneGraphWatch.hpp"
#include "VeltoDesktop/Windows/Views/SteppedIncubation.hpp"

#include <QQmlEngine>
#include <memory>

namespace velto {

class DesktopAppearance;
class PhotosModel;

/// The one QML engine of the application's windows, with what every view binds to: the palette as
/// `theme` and the text sizes as `textSizes`, both following the desktop (DesktopLook), the picture sources
/// as `pictures`, the artwork as `artwork`, the fixed labels as `userTexts` (UserTexts), the announcer as
/// `announcer`, and the image providers "symbol", "shadow", "remote" and "photo". The Quick Controls
/// style is pinned first, so no desktop style setting changes the views. The QML engine itself is made
/// when a window first asks for it: an agent that only sits in the tray holds none. Its asynchronous
/// incubations are made in short steps (SteppedIncubation).
class ViewEngine {
public:
    /// The photos come from `photos` (none without); the desktop's wishes from `appearance` (Qt's palette
    /// and font alone without).
    ViewEngine(PhotosModel* photos, RemoteImageCache& remote, BrandArtwork artwork = BrandArtwork(),
               DesktopAppearance* appearance = nullptr);
    ~ViewEngine();

    ViewEngine(const ViewEngine&) = delete;
    ViewEngine& operator=(const ViewEngine&) = delete;

    /// The engine, made at the first call.
    QQmlEngine& engine();
    ViewPalette& palette() { return look_->palette(); }
    TextSizes& textSizes() { return look_->textSizes(); }
    DesktopLook& look() { return *look_; }
    PictureSources& pictures() { return *pictures_; }
    SceneGraphWatch& sceneGraph() { return sceneGraph_; }
    /// What the windows say to a screen reader besides their controls; it outlives every window.
    Announcer& announcer() { return announcer_; }
    const BrandArtwork& artwork() const { return artwork_; }

    /// Pins the style before any engine exists (once per process).
    static void pinStyle();

private:
    BrandArtwork artwork_;
    RemoteImageCache& remote_;
    std::unique_ptr<DesktopLook> look_;
    std::unique_ptr<ArtworkSources> artworkSources_;
    std::unique_ptr<PictureSources> pictures_;
    SteppedIncubation incubation_;
    SceneGraphWatch sceneGraph_;
    Announcer announcer_;
    std::unique_ptr<QQmlEngine> engine_;
};

} // namespace velto
