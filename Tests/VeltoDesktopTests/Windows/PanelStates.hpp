#pragma once

#include "VeltoDevice/CommandLineTool/CommandLineLinks.hpp"
#include "VeltoDevice/CommandLineTool/CommandLineTool.hpp"
#include "VeltoDevice/LoginItem/LoginItem.hpp"
#include "VeltoDevice/LoginItem/LoginItemService.hpp"

#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <memory>
#include <optional>

#include "TestServices.hpp"

namespace velto::testing {

/// A login item that is on.
class OpenAtLogin final : public LoginItemService {
public:
    LoginItemState state() const override { return LoginItemState::on; }
    void registerItem() override {}
    void unregisterItem() override {}
};

/// Another program sits where the velto command's link goes.
class TakenLink final : public CommandLineLinks {
public:
    bool hasEntry(const std::filesystem::path&) const override { return true; }
    std::optional<std::filesystem::path> destination(const std::filesystem::path&) const override {
        return std::nullopt;
    }
    void link(const std::filesystem::path&, const std::filesystem::path&) override {}
    boost::asio::awaitable<void> linkAsAdministrator(std::filesystem::path, std::filesystem::path) override {
        co_return;
    }
};

/// The login item on and another program where the command's link goes: every row of the panel's
/// lower part shows.
inline void showEveryServiceRow(TestServices& services) {
    services.loginItem = std::make_shared<LoginItem>(std::make_shared<OpenAtLogin>(), true);
    services.commandLineTool = std::make_shared<CommandLineTool>(std::make_shared<TakenLink>(),
                                                                 "/opt/Velto.app/Contents/Resources/velto",
                                                                 CommandLineTool::standardLink());
}

} // namespace velto::testing
