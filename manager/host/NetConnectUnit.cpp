#include "NetConnectUnit.h"

// Placeholder until the ssh credential connection exists: nothing to present.
int NetConnect(const QString&, const QString&, const QString&, const QString&)
{
    return 0;
}

int NetDisconnect(const QString&)
{
    return 0;
}
