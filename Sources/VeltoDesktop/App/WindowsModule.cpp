#include "VeltoDesktop/App/WindowsModule.hpp"

#include "VeltoDesktop/Support/AppLog.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <dlfcn.h>

namespace velto {

QString WindowsModule::standardPath() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../lib/libVeltoWindows.so"));
}

WindowsModule::WindowsModule(QString path) : path_(std::move(path)) {}

WindowsModule::WindowsModule(Make make) : factory_(std::move(make)) {}

void WindowsModule::open() {
    std::call_once(opened_, [this] {
        if (factory_)
            return;
        // Every symbol bound now: a module that does not fit the executable fails here, not at a click.
        void* handle = dlopen(QFile::encodeName(path_).constData(), RTLD_NOW | RTLD_LOCAL);
        void* factory = handle ? dlsym(handle, ModuleWindows::factoryName) : nullptr;
        if (!factory) {
            const char* reason = dlerror();
            failure_ = reason ? reason : "no reason given";
            // A module without the factory is of no use: it is not kept mapped.
            if (handle)
                dlclose(handle);
            return;
        }
        factory_ = reinterpret_cast<ModuleWindows::Factory>(factory);
        // The process's first text reads the desktop's font configuration and fills the font database,
        // some ten milliseconds of parsing that the panel's first making would otherwise do on the GUI
        // thread. The database is the process's, shared by every thread.
        QFontDatabase::families();
    });
}

std::unique_ptr<ModuleWindows> WindowsModule::make(const ModuleWindows::Context& context) {
    open();
    if (!factory_) {
        if (!told_)
            appLog().error("the windows cannot be shown: " + failure_.value_or("no reason given"));
        told_ = true;
        return nullptr;
    }
    return std::unique_ptr<ModuleWindows>(factory_(context));
}

} // namespace velto
