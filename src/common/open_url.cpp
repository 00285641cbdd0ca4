/*
 * Opens an address through the installed handler when one is set, and otherwise through the
 * desktop services of Qt.
 */
#include "common/open_url.h"

#include <QDesktopServices>

namespace {

OpenUrlHandler& handler() {
    static OpenUrlHandler h;
    return h;
}

}  // namespace

bool OpenWebAddress(const QUrl& url) {
    if (OpenUrlHandler h = handler()) return h(url);
    return QDesktopServices::openUrl(url);
}

void SetOpenUrlHandler(OpenUrlHandler h) { handler() = std::move(h); }
