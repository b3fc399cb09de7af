/*
 * Wipes password buffers in place before releasing them and takes the process out of core dumps.
 */
#include "SecretMemoryUnit.h"

#include <cstring>
#include <sys/prctl.h>

void HoldingPassword() { ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }

void WipeText(QString& Text)
{
    // explicit_bzero: a store to memory that is freed next must not be dropped.
    if (Text.isDetached())
        ::explicit_bzero(Text.data(), static_cast<size_t>(Text.size()) * sizeof(QChar));
    Text.clear();
}

void WipeBytes(QByteArray& Bytes)
{
    // Calling data() on a shared buffer would detach it and wipe only the fresh copy.
    if (Bytes.isDetached())
        ::explicit_bzero(Bytes.data(), static_cast<size_t>(Bytes.size()));
    Bytes.clear();
}

void WipeBytes(std::string& Bytes)
{
    ::explicit_bzero(Bytes.data(), Bytes.size());
    Bytes.clear();
}

QString DeepCopy(const QString& Text) { return QString(Text.constData(), Text.size()); }
