#pragma once

#include <functional>
#include <optional>
#include <string>

// Runs Fn in a forked child and gives back the text it returned; nothing
// when the child did not finish within iTimeoutMs (it is then killed), so a
// call that blocks fails the test instead of hanging it.
std::optional<std::string> RunInChild(const std::function<std::string()>& Fn,
                                      int iTimeoutMs = 30000);
