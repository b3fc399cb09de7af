/*
 * Keeps a tree of keys as a flat map from handle to node, each node naming its parent. Calls that
 * take a path walk it in Find, one name at a time through the sorted Children, and compare names
 * without regard to case. Alive guards the store's calls, so one switch makes the whole store
 * fail, while the test helpers can still look inside. Deleted nodes stay in the map, marked dead.
 */
#pragma once

#include <algorithm>
#include <map>
#include <vector>

#include "SettingsStore.h"

// A registry-like store in memory with switches for the failures the
// settings routines must ride out. Subkeys enumerate in name order, as the
// registry does, so that tests see the store's order and not the saver's.
class TMemoryStore : public TSettingsStore {
public:
    // Keeps the name as first spelled. Values maps the folded name to the spelling first used and
    // the value, so "User" and "USER" are one entry.
    struct TNode {
        QString sName;
        TKeyHandle hParent = NoKey;
        bool bAlive = true;
        std::map<QString, std::pair<QString, TRegValue>> Values; // by folded name
    };

    // Makes Alive false for every key, so each call that asks it fails; CloseKey still counts.
    bool bUnavailable = false;
    bool bFailDelete = false;
    // Compared exactly, case included, unlike the lookup of values.
    QString sFailWriteOf;

    TMemoryStore() { Nodes[HKEY_LOCAL_MACHINE] = TNode{}; }

    bool CreateKey(TKeyHandle hParent, const TKeyPath& Path, TKeyHandle& hKey) override
    {
        return Find(hParent, Path, true, hKey);
    }
    bool OpenKey(TKeyHandle hParent, const TKeyPath& Path, TKeyHandle& hKey) override
    {
        return Find(hParent, Path, false, hKey);
    }
    // The length is that of the longest name in UTF-16 units, with no room for a terminator, and 0
    // without subkeys.
    bool QueryInfoKey(TKeyHandle hKey, int& iSubKeys, int& iMaxSubKeyLen) override
    {
        if (!Alive(hKey))
            return false;
        const auto children = Children(hKey);
        iSubKeys = static_cast<int>(children.size());
        iMaxSubKeyLen = 0;
        for (TKeyHandle h : children)
            iMaxSubKeyLen = std::max(iMaxSubKeyLen, static_cast<int>(Nodes[h].sName.size()));
        return true;
    }
    // The index counts in the list as it is now. With A, B and C, deleting A moves B to index 0,
    // so a loop that deletes while counting up would skip B.
    bool EnumKey(TKeyHandle hKey, int iIndex, QString& sName) override
    {
        if (!Alive(hKey))
            return false;
        const auto children = Children(hKey);
        if (iIndex < 0 || iIndex >= static_cast<int>(children.size()))
            return false;
        sName = Nodes[children[iIndex]].sName;
        return true;
    }
    // Refuses a key that still has subkeys, so a tree must be deleted from its deepest keys
    // upwards. An empty path, which would mean hKey itself, is refused too.
    bool DeleteKey(TKeyHandle hKey, const TKeyPath& Path) override
    {
        TKeyHandle hTarget;
        if (bFailDelete || Path.isEmpty() || !Find(hKey, Path, false, hTarget) ||
            !Children(hTarget).empty())
            return false;
        // Handles still open on the key fail from now on. Creating the same path again gives a new
        // handle and no values.
        Nodes[hTarget].bAlive = false;
        return true;
    }
    bool QueryValue(TKeyHandle hKey, const QString& sName, TRegValue& Value) override
    {
        if (!Alive(hKey))
            return false;
        auto it = Nodes[hKey].Values.find(sName.toCaseFolded());
        if (it == Nodes[hKey].Values.end())
            return false;
        Value = it->second.second;
        return true;
    }
    bool SetTextValue(TKeyHandle hKey, const QString& sName, const QString& sText) override
    {
        if (!Alive(hKey) || sName == sFailWriteOf)
            return false;
        TRegValue value;
        value.iType = REG_SZ;
        value.sText = sText;
        Put(hKey, sName, value);
        return true;
    }
    bool DeleteValue(TKeyHandle hKey, const QString& sName) override
    {
        return Alive(hKey) && Nodes[hKey].Values.erase(sName.toCaseFolded()) > 0;
    }
    // Only counts; the handle stays usable. A test can find handles closed twice or not at all.
    void CloseKey(TKeyHandle hKey) override { ++iClosed[hKey]; }

    // Helpers for the tests.
    void Put(TKeyHandle hKey, const QString& sName, const TRegValue& Value)
    {
        // Goes past the failure switches and takes any value type. Overwriting keeps the first
        // spelling of the name.
        auto& slot = Nodes[hKey].Values[sName.toCaseFolded()];
        if (slot.first.isEmpty())
            slot.first = sName;
        slot.second = Value;
    }
    TKeyHandle Key(const TKeyPath& Path)
    {
        TKeyHandle h = NoKey;
        const bool bWas = bUnavailable;
        // Lifted for the lookup and put back after it, so a test can get a handle while the store
        // plays dead. A path that does not exist gives NoKey.
        bUnavailable = false;
        Find(HKEY_LOCAL_MACHINE, Path, false, h);
        bUnavailable = bWas;
        return h;
    }
    QStringList ChildNames(TKeyHandle hKey)
    {
        QStringList names;
        for (TKeyHandle h : Children(hKey))
            names << Nodes[h].sName;
        return names;
    }

    std::map<TKeyHandle, TNode> Nodes;
    std::map<TKeyHandle, int> iClosed;

private:
    bool Alive(TKeyHandle h)
    {
        auto it = Nodes.find(h);
        return !bUnavailable && it != Nodes.end() && it->second.bAlive;
    }
    std::vector<TKeyHandle> Children(TKeyHandle hKey)
    {
        std::vector<TKeyHandle> children;
        for (auto& [h, node] : Nodes)
            if (node.bAlive && node.hParent == hKey && h != HKEY_LOCAL_MACHINE)
                children.push_back(h);
        // The map runs in order of handles, which is the order of creation; sorting hides that
        // from callers.
        std::sort(children.begin(), children.end(), [this](TKeyHandle a, TKeyHandle b) {
            return Nodes[a].sName.toCaseFolded() < Nodes[b].sName.toCaseFolded();
        });
        return children;
    }
    // An empty path gives hParent itself. On failure hKey is left as it was, but keys created on
    // the way remain: creating A, "", B makes A and then fails at the empty name.
    bool Find(TKeyHandle hParent, const TKeyPath& Path, bool bCreate, TKeyHandle& hKey)
    {
        if (!Alive(hParent))
            return false;
        TKeyHandle h = hParent;
        for (const QString& sName : Path) {
            if (sName.isEmpty())
                return false;
            TKeyHandle hNext = NoKey;
            for (TKeyHandle c : Children(h))
                if (Nodes[c].sName.toCaseFolded() == sName.toCaseFolded())
                    hNext = c;
            if (hNext == NoKey) {
                if (!bCreate)
                    return false;
                // Counts up from HKEY_LOCAL_MACHINE and does not reuse numbers, so a stale handle
                // cannot come to mean a new key.
                hNext = ++hLast;
                Nodes[hNext] = TNode{sName, h, true, {}};
            }
            h = hNext;
        }
        hKey = h;
        return true;
    }
    TKeyHandle hLast = HKEY_LOCAL_MACHINE;
};
