/*
 * Checks the sentences `KeyStoreError` values give and how `keychainFailure` turns a GLib `GError`
 * into one. Each factory case is paired with the exact text that both `what()` and `description()`
 * must return. Equality takes the case, the status code and the message into account.
 * `keychainFailure` gets a remote D-Bus error, a local GIO error, a message holding a direction
 * override, an empty message and null. Each time it must give a keychain error with the GError's
 * code and cleaned message, and leave the GError itself unchanged.
 */
#include "VeltoDevice/Keys/KeyStoreError.hpp"
#include "VeltoDevice/Keys/KeychainFailure.hpp"

#include <gtest/gtest.h>

#include <gio/gio.h>

namespace velto {
namespace {

// A keychain error with a message quotes that message; without one it falls back to its numeric
// status, so status 0 still reads as "status 0" and not as an empty quote.
TEST(KeyStoreError, Descriptions) {
    struct Case {
        KeyStoreError error;
        std::string text;
    };
    const Case cases[] = {
        {KeyStoreError::keychain(2, "Cannot create an item in a locked collection"),
         "The login keyring refused the device key: Cannot create an item in a locked collection."},
        {KeyStoreError::keychain(-25300), "The login keyring refused the device key: status -25300."},
        {KeyStoreError::keychain(0), "The login keyring refused the device key: status 0."},
        {KeyStoreError::secureEnclaveUnavailable(), "This computer cannot make a Velto device key."},
        {KeyStoreError::keyCreationFailed(), "Velto could not create this computer's device key."},
        {KeyStoreError::unreadableKey(),
         "The device key in the keyring no longer opens on this computer. Enroll it again."},
    };
    // Both accessors are checked so the `std::exception` text and `description()` cannot drift
    // apart.
    for (const auto& [error, text] : cases) {
        EXPECT_EQ(std::string(error.what()), text);
        EXPECT_EQ(error.description(), text);
    }
}

// The case itself takes part in `==`: a keychain error with status 0 and no message still differs
// from `unreadableKey`, and two keychain errors differ when either status or message differs.
TEST(KeyStoreError, EqualityComparesCaseCodeAndMessage) {
    EXPECT_EQ(KeyStoreError::keychain(3, "x"), KeyStoreError::keychain(3, "x"));
    EXPECT_FALSE(KeyStoreError::keychain(3, "x") == KeyStoreError::keychain(4, "x"));
    EXPECT_FALSE(KeyStoreError::keychain(3, "x") == KeyStoreError::keychain(3, "y"));
    EXPECT_FALSE(KeyStoreError::keychain(0) == KeyStoreError::unreadableKey());
    EXPECT_FALSE(KeyStoreError::keyCreationFailed() == KeyStoreError::secureEnclaveUnavailable());
    EXPECT_EQ(KeyStoreError::keychain(7, "m").status(), 7);
    EXPECT_EQ(KeyStoreError::keychain(7, "m").message(), "m");
    EXPECT_EQ(KeyStoreError::unreadableKey().kind(), KeyStoreError::Case::unreadableKey);
}

// `g_dbus_error_new_for_dbus_error` puts a "GDBus.Error:" prefix and the D-Bus error name into the
// message. The failure must drop them from its own copy while the GError keeps them.
TEST(KeychainFailure, CarriesTheCodeAndTheMessageWithoutTheDBusErrorName) {
    GError* remote = g_dbus_error_new_for_dbus_error("org.freedesktop.DBus.Error.ServiceUnknown",
                                                     "The name org.freedesktop.secrets was not provided");
    auto fromRemote = keychainFailure(remote);
    EXPECT_EQ(fromRemote.kind(), KeyStoreError::Case::keychain);
    EXPECT_EQ(fromRemote.status(), remote->code);
    EXPECT_EQ(fromRemote.message(), "The name org.freedesktop.secrets was not provided");
    EXPECT_EQ(std::string(fromRemote.what()),
              "The login keyring refused the device key: The name org.freedesktop.secrets was not provided.");
    EXPECT_NE(std::string(remote->message).find("GDBus.Error:"), std::string::npos)
        << "the error itself stays untouched";
    g_error_free(remote);

    // A local GIO error has no such prefix, so its message passes through whole and its enum code
    // becomes the status.
    GError* local = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Could not connect: No such file");
    EXPECT_EQ(keychainFailure(local),
              KeyStoreError::keychain(G_IO_ERROR_NOT_FOUND, "Could not connect: No such file"));
    g_error_free(local);

    // The service's words are quoted in our sentence: an override in them reverses none of ours.
    GError* reversing = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "\u202Edenied");
    EXPECT_EQ(std::string(keychainFailure(reversing).what()),
              "The login keyring refused the device key: \u2068\u202Edenied\u202C\u2069.");
    g_error_free(reversing);

    // An empty message counts as none, so the sentence falls back to the status, here the numeric
    // value of `G_IO_ERROR_FAILED`.
    GError* silent = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "");
    EXPECT_EQ(std::string(keychainFailure(silent).what()),
              "The login keyring refused the device key: status " + std::to_string(G_IO_ERROR_FAILED) + ".");
    g_error_free(silent);

    // Null still yields a keychain error with status 0 and no message, not a crash or a different
    // case.
    EXPECT_EQ(keychainFailure(nullptr), KeyStoreError::keychain(0));
}

} // namespace
} // namespace velto
