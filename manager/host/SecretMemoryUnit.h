#pragma once
// Memory that holds a password. Buffers of our own are overwritten before
// they are let go; the copies that Qt's widgets and its implicitly shared
// texts keep cannot be reached, so once a password has entered the program
// it stays out of core dumps and out of reach of a debugger of the same
// user for the rest of its life.

#include <QByteArray>
#include <QString>
#include <string>

// The program now holds a password: no core dump, no ptrace by the same
// user (PR_SET_DUMPABLE 0). Process-wide, once, never undone.
void HoldingPassword();

// Overwrites Text and empties it. Only a buffer that nobody shares is
// written to: an owner of a password makes its copy with DeepCopy.
void WipeText(QString& Text);
void WipeBytes(QByteArray& Bytes);
void WipeBytes(std::string& Bytes);

// A copy with a buffer of its own, which WipeText can reach.
QString DeepCopy(const QString& Text);
