// The windows module as the executable opens it: a module that does not hold the factory is let go of,
// and why is told once.
#include "VeltoDesktop/App/WindowsModule.hpp"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include "CapturingLogSink.hpp"

namespace velto {
namespace {

bool isMapped(const char* path) {
    void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}

TEST(WindowsModuleTest, AModuleWithoutTheFactoryIsNotKeptMapped) {
    auto log = testing::CapturingLogSink::install();
    const char* path = VELTO_MODULE_WITHOUT_FACTORY;
    ASSERT_FALSE(isMapped(path));
    WindowsModule module{QString::fromUtf8(path)};
    EXPECT_EQ(module.make({}), nullptr);
    EXPECT_EQ(module.make({}), nullptr);
    ASSERT_TRUE(module.failure());
    EXPECT_NE(module.failure()->find(ModuleWindows::factoryName), std::string::npos) << *module.failure();
    EXPECT_FALSE(isMapped(path)) << "a module without the factory is closed again";
    EXPECT_EQ(log->messages("app"),
              std::vector<std::string>{"the windows cannot be shown: " + *module.failure()});
}

} // namespace
} // namespace velto
