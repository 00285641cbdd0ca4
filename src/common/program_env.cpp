#include "common/program_env.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

namespace {
QString g_folder;
std::function<void()> g_end;
}  // namespace

QString ProgramFolder() {
    if (!g_folder.isEmpty()) return g_folder;
    return QCoreApplication::applicationDirPath();
}

void SetProgramFolderForTesting(const QString& folder) { g_folder = folder; }

void EndProgram() {
    if (g_end) {
        g_end();
    }
    // Every stored row is already on disk; nothing else is saved.
    std::fflush(nullptr);
    std::_Exit(0);
}

void SetEndProgramHandler(std::function<void()> h) { g_end = std::move(h); }
