/*
 * Builds an AppModel over TestServices once a test has arranged those services, and offers static
 * helpers for enrollments, enroll answers, scopes bodies, a PNG and welcome frames, plus readers
 * of the hellos, organization rows and socket ids. Members are constructed in declaration order:
 * the log sink is installed first, then the loop, then the services that take the loop. A test
 * changes `services` first and calls `build()` afterwards, since the model takes its dependencies
 * only at construction.
 */
#pragma once

#include "VeltoDesktop/Model/AppModel.hpp"
#include "VeltoDevice/Enrollment/Enrollment.hpp"
#include "VeltoDevice/Server/VeltoServer.hpp"
#include "VeltoDevice/Support/Json.hpp"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "CapturingLogSink.hpp"
#include "DesktopTestLoop.hpp"
#include "TestServices.hpp"

namespace velto::testing {

/// A model over TestServices, built by `build()` once the test has arranged its services.
class ModelFixture : public ::testing::Test {
protected:
    // The model runs on the loop's main executor, and the services hand it the device executor.
    void build() { model = std::make_unique<AppModel>(services->dependencies(loop.mainExecutor())); }

    void TearDown() override {
        // The model goes first and the loop drains afterwards, so work left pending by the model's
        // destruction still runs while its services exist.
        model.reset();
        loop.drain();
    }

    // The user is "ana" with every other field empty, and the organization's third field is empty
    // too.
    static Enrollment enrollment(const std::string& deviceId, const std::string& organizationId,
                                 const std::string& name,
                                 const std::string& server = "https://velto.example") {
        Enrollment made{VeltoServer::fromAddress(server),
                        deviceId,
                        {organizationId, name, std::nullopt},
                        {"ana", std::nullopt, std::nullopt, std::nullopt}};
        return made;
    }

    /// The enroll endpoint's answer for a new device in an organization.
    static RoutedTransport::Answer joined(const std::string& deviceId, const std::string& organizationId,
                                          const std::string& name) {
        // For example, joined("d1", "o1", "Acme") replies 201 with
        // {"deviceId":"d1","organization":{"id":"o1","name":"Acme"},"user":{"login":"ana"}}.
        Json body{{"deviceId", deviceId},
                  {"organization", {{"id", organizationId}, {"name", name}}},
                  {"user", {{"login", "ana"}}}};
        return RoutedTransport::reply(201, body.dump());
    }

    static RoutedTransport::Answer refused(const std::string& code) {
        // For example, refused("expired") replies 400 with the body {"code":"expired"}.
        return RoutedTransport::reply(400, Json{{"code", code}}.dump());
    }

    /// A scopes answer: the four scopes, each held or not, every one allowed.
    static std::string scopesBody(const std::string& deviceId, bool held) {
        Json scopes = Json::array();
        // With held false, all four scopes come out isHeld false, though each remains isAllowed
        // true.
        for (const char* name : {"reviews", "sre-questions", "sre-investigations", "sre-reach"})
            scopes.push_back({{"scope", name}, {"isHeld", held}, {"isAllowed", true}});
        return Json{{"deviceId", deviceId}, {"scopes", scopes}}.dump();
    }

    /// A 2×2 red PNG.
    static std::string pngBytes() {
        // The image is written as PNG into an in-memory buffer, and its bytes are returned as a
        // string.
        QImage image(2, 2, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes.toStdString();
    }

    static std::string welcome(const std::string& deviceId, const std::string& profile = {}) {
        // deviceId and profile are spliced in raw: profile must already be JSON text, and deviceId
        // must need no escaping. welcome("d1") gives
        // {"v":1,"type":"welcome","deviceId":"d1","nonce":"renewal-1","renewWithinMs":600000}.
        std::string frame = R"({"v":1,"type":"welcome","deviceId":")" + deviceId +
                            R"(","nonce":"renewal-1","renewWithinMs":600000)";
        // An empty profile leaves the "profile" key out altogether.
        if (!profile.empty())
            frame += R"(,"profile":)" + profile;
        return frame + "}";
    }

    /// The hellos sent on every dialled socket, in dial order.
    std::vector<Json> sentHellos() const {
        std::vector<Json> hellos;
        for (const auto& channel : services->dialer->opened()) {
            // Each sent hello text must parse, since the parse result is dereferenced.
            for (const auto& text : channel->sentOfType("hello"))
                hellos.push_back(*parseJson(text));
        }
        return hellos;
    }

    std::vector<std::string> rowIds() const {
        std::vector<std::string> ids;
        // Ids come in the order of the model's organization rows.
        for (const auto& row : model->organizations().rows())
            ids.push_back(row.id());
        return ids;
    }

    std::vector<std::string> socketIds() const { return services->sockets->ids(); }

    std::shared_ptr<CapturingLogSink> log = CapturingLogSink::install();
    DesktopTestLoop loop;
    // It is shared, so the dependencies' lambdas and the model can point at the same services.
    std::shared_ptr<TestServices> services = std::make_shared<TestServices>(loop);
    std::unique_ptr<AppModel> model;
};

} // namespace velto::testing
