#pragma once
// Opens a web address in the desktop's browser, never through a shell. Tests
// install a handler that only notes the address.
#include <QUrl>
#include <functional>

// False when the desktop could not open it.
bool OpenWebAddress(const QUrl& url);

using OpenUrlHandler = std::function<bool(const QUrl& url)>;

// Replaces the desktop; nullptr goes back to it.
void SetOpenUrlHandler(OpenUrlHandler h);
