// SPDX-License-Identifier: MIT
#include "gnome_shell_bus.hpp"

#include <gio/gio.h>

#include <memory>
#include <stdexcept>

namespace xprobe {
namespace {

// Asks GNOME Shell about its windows, its overview and for screenshots over one D-Bus connection,
// which the constructor opens and the destructor closes. The constructor also requests a bus name
// before any query is sent. Each request goes through call(), which blocks until an answer or the
// timeout and turns an error into a null reply. The query methods pass that on as nullopt or
// false, so only a failed connection throws.
constexpr const char* shell = "org.gnome.Shell";
// A name whose owner the Shell serves as it serves its portal backend.
constexpr const char* trustedName = "org.freedesktop.impl.portal.desktop.gnome";
constexpr int callTimeoutMs = 10000;

struct VariantDeleter {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using Variant = std::unique_ptr<GVariant, VariantDeleter>;

// Consumes parameters when they are floating, as g_variant_new makes them, so callers do not unref
// them. A reply whose type differs from replyType counts as an error too, so a non-null reply has
// the outer type that the caller unpacks.
Variant call(GDBusConnection* connection, const char* destination, const char* path, const char* interface,
             const char* method, GVariant* parameters, const char* replyType)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(connection, destination, path, interface, method, parameters,
                                                  replyType == nullptr ? nullptr : G_VARIANT_TYPE(replyType),
                                                  G_DBUS_CALL_FLAGS_NONE, callTimeoutMs, nullptr, &error);
    if (error != nullptr) {
        g_error_free(error);
        return nullptr;
    }
    return Variant{reply};
}

}  // namespace

GnomeShellBus::GnomeShellBus(const std::string& address)
{
    GError* error = nullptr;
    connection_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        // A union of GLib flags: a value of the enum, though none of its enumerators.
        // NOLINTNEXTLINE(clang-analyzer-optin.core.EnumCastOutOfRange)
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (connection_ == nullptr) {
        // Copied before g_clear_error frees the error that owns the text.
        const std::string message = error != nullptr ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("cannot connect to the session bus at " + address + ": " + message);
    }
    // DBUS_NAME_FLAG_DO_NOT_QUEUE: the name is this connection's, or the call fails.
    call(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
         g_variant_new("(su)", trustedName, 4U), "(u)");
}

GnomeShellBus::~GnomeShellBus()
{
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
}

std::optional<bool> GnomeShellBus::overviewActive()
{
    const Variant reply = call(connection_, shell, "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Get",
                               g_variant_new("(ss)", shell, "OverviewActive"), "(v)");
    if (!reply) {
        return std::nullopt;
    }
    // The value is wrapped twice: child 0 of the "(v)" tuple is a variant, and its content is the
    // boolean. Each step returns a new reference, so each needs a Variant to release it.
    const Variant value{g_variant_get_child_value(reply.get(), 0)};
    const Variant active{g_variant_get_variant(value.get())};
    return g_variant_get_boolean(active.get()) != FALSE;
}

bool GnomeShellBus::setOverviewActive(bool active)
{
    // Set answers with an empty tuple, so a non-null reply is the whole sign of success.
    return static_cast<bool>(call(connection_, shell, "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Set",
                                  g_variant_new("(ssv)", shell, "OverviewActive", g_variant_new_boolean(active ? TRUE : FALSE)),
                                  nullptr));
}

std::optional<std::string> GnomeShellBus::applicationOfWindowTitled(const std::string& title)
{
    const Variant reply = call(connection_, shell, "/org/gnome/Shell/Introspect", "org.gnome.Shell.Introspect",
                               "GetWindows", nullptr, "(a{ta{sv}})");
    if (!reply) {
        return std::nullopt;
    }
    const Variant windows{g_variant_get_child_value(reply.get(), 0)};
    GVariantIter iterator;
    g_variant_iter_init(&iterator, windows.get());
    guint64 id = 0;
    GVariant* properties = nullptr;
    std::optional<std::string> application;
    while (g_variant_iter_next(&iterator, "{t@a{sv}}", &id, &properties) != FALSE) {
        // The "@a{sv}" format hands over a new reference in each round; owned drops it whether or
        // not the title matches.
        const Variant owned{properties};
        const gchar* windowTitle = nullptr;
        const gchar* applicationId = nullptr;
        // The "&s" strings point into owned and last only for this round; the assignment below
        // copies the id. The loop goes on after a match, so of several windows with this title the
        // last one with an app-id wins.
        if (g_variant_lookup(owned.get(), "title", "&s", &windowTitle) != FALSE && windowTitle == title &&
            g_variant_lookup(owned.get(), "app-id", "&s", &applicationId) != FALSE) {
            application = applicationId;
        }
    }
    return application;
}

bool GnomeShellBus::screenshot(const std::string& path)
{
    const Variant reply =
        call(connection_, shell, "/org/gnome/Shell/Screenshot", "org.gnome.Shell.Screenshot", "Screenshot",
             g_variant_new("(bbs)", FALSE, FALSE, path.c_str()), "(bs)");
    // Stays false when no reply came, so a failed call and a reported failure look alike to the
    // caller.
    gboolean success = FALSE;
    const gchar* written = nullptr;
    if (reply) {
        g_variant_get(reply.get(), "(b&s)", &success, &written);
    }
    return success != FALSE;
}

}  // namespace xprobe
