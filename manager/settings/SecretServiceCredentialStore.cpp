// libsecret first: GLib's headers use names that Qt's keywords would take.
#include <libsecret/secret.h>

#include "SecretServiceCredentialStore.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>

namespace {

const SecretSchema CredentialSchema = {
    "com.corvanta.Tessaline",
    SECRET_SCHEMA_NONE,
    {{"setting", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr};
const char SettingAttribute[] = "setting";
const char CredentialsSetting[] = "credentials";
const char ItemLabel[] = "Tessaline remembered credentials";
const char SecretsName[] = "org.freedesktop.secrets";

// A service that does not answer in this time is taken as absent.
constexpr int BusTimeoutMs = 5000;
// Far more than three texts from edit boxes need.
constexpr std::size_t MaxSecretSize = 64 * 1024;

// Without either, GLib would try to launch a bus of its own.
bool SessionBusNamed()
{
    const char* sAddress = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (sAddress && *sAddress)
        return true;
    const char* sRuntime = std::getenv("XDG_RUNTIME_DIR");
    struct stat info;
    return sRuntime && *sRuntime && stat((std::string(sRuntime) + "/bus").c_str(), &info) == 0 &&
           S_ISSOCK(info.st_mode);
}

void Forget(GError*& poError)
{
    if (poError)
        g_error_free(poError);
    poError = nullptr;
}

// Plain passwords pass through here; wipe them before release.
class TWipedText {
public:
    explicit TWipedText(std::string sText) : sHeld(std::move(sText)) {}
    ~TWipedText() { OPENSSL_cleanse(sHeld.data(), sHeld.size()); }
    TWipedText(const TWipedText&) = delete;
    TWipedText& operator=(const TWipedText&) = delete;
    const std::string& Text() const { return sHeld; }

private:
    std::string sHeld;
};

} // namespace

bool TSecretServiceCredentialStore::Offered()
{
    if (!SessionBusNamed())
        return false;
    GError* poError = nullptr;
    GDBusConnection* poBus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &poError);
    Forget(poError);
    if (!poBus)
        return false;
    // Asking for the owner's user starts nothing: a service that is not
    // running is simply not offered.
    GVariant* poReply = g_dbus_connection_call_sync(
        poBus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetConnectionUnixUser", g_variant_new("(s)", SecretsName), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, BusTimeoutMs, nullptr, &poError);
    Forget(poError);
    g_object_unref(poBus);
    if (!poReply)
        return false;
    guint32 iOwner = 0;
    g_variant_get(poReply, "(u)", &iOwner);
    g_variant_unref(poReply);
    return iOwner == geteuid();
}

bool TSecretServiceCredentialStore::Load(TRememberedCredentials& Credentials)
{
    GError* poError = nullptr;
    gchar* sSecret = secret_password_lookup_sync(&CredentialSchema, nullptr, &poError,
                                                 SettingAttribute, CredentialsSetting, nullptr);
    Forget(poError);
    if (!sSecret)
        return false;
    const TWipedText record(sSecret);
    secret_password_free(sSecret);
    return record.Text().size() <= MaxSecretSize &&
           ParseCredentialRecord(record.Text(), Credentials);
}

bool TSecretServiceCredentialStore::Save(const TRememberedCredentials& Credentials)
{
    // The keyring keeps no empty item: forgetting takes it away.
    if (Credentials.UserName.isEmpty() && Credentials.Password.isEmpty() &&
        Credentials.Domain.isEmpty())
        return Remove();
    const TWipedText record(
        FormatCredentialRecord(Credentials.UserName, Credentials.Password, Credentials.Domain));
    GError* poError = nullptr;
    const bool bStored = secret_password_store_sync(
        &CredentialSchema, SECRET_COLLECTION_DEFAULT, ItemLabel, record.Text().c_str(), nullptr,
        &poError, SettingAttribute, CredentialsSetting, nullptr);
    Forget(poError);
    return bStored;
}

bool TSecretServiceCredentialStore::Remove()
{
    GError* poError = nullptr;
    secret_password_clear_sync(&CredentialSchema, nullptr, &poError, SettingAttribute,
                               CredentialsSetting, nullptr);
    const bool bCleared = poError == nullptr;
    Forget(poError);
    return bCleared;
}
