#pragma once
// What a script hands the program on standard input: the password (its
// first line, with --password-stdin) and the text of a message (the rest).
// Both are bounded; neither is ever an argument.
#include <QString>

// Reads one line from Fd into Password, without its line end. On a terminal
// it asks with a prompt on standard error and the echo off. False, with
// sError set, when nothing or too long a line came.
bool ReadPasswordLine(int Fd, QString& Password, QString& sError);

// Reads the rest of Fd as a message: UTF-8, at most 64 KiB, one final line
// end dropped. False, with sError set, when it is empty or too long.
bool ReadMessageText(int Fd, QString& Message, QString& sError);
