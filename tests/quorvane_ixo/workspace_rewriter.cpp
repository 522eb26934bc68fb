// A helper of the workspaces file tests: rewrites the file through the real
// store, as the application does.
//
//   workspace_rewriter writers DIR
//     for each line "start" on standard input, forks a writer and prints
//     "pid " and its process id; the writer writes "alpha", prints "written",
//     waits for a line on standard input, then writes "beta", "alpha",
//     "beta", ... until it is killed. Once the writer has ended, prints
//     "ended killed" (by SIGKILL) or "ended otherwise", and reads on. A forked
//     writer starts at once, with the libraries loaded, so that many kills
//     fit in a short time also in slow (sanitizer) builds.
//   workspace_rewriter limited DIR BYTES
//     with files limited to BYTES (RLIMIT_FSIZE, SIGXFSZ ignored: a write
//     past the limit fails as on a full disk) writes "beta" once; prints
//     "failed: " and the error's text and exits with 0 when the store throws
//     a StorageError, else exits with 3.

#include "await.h"
#include "memory_secret_store.h"
#include "rewrite_contents.h"
#include "services/storage_error.h"
#include "services/workspace_store.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ixo;

namespace {

void save(const WorkspaceStore& store, bool beta) {
    const test::RewriteContent content = test::rewriteContent(beta);
    test::await(store.saveAll(content.workspaces, content.active));
}

[[noreturn]] void rewrite(const WorkspaceStore& store) {
    save(store, false);
    std::printf("written\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    for (bool beta = true;; beta = !beta) {
        save(store, beta);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: workspace_rewriter writers DIR | limited DIR BYTES\n");
        return 2;
    }
    const WorkspaceStore store(std::make_shared<MemorySecretStore>(), args.at(2));

    if (args.at(1) == QStringLiteral("writers")) {
        // However the test ends, its helper and the writer go with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // One thread only: forking is safe here.
        for (std::string line; std::getline(std::cin, line);) {
            if (line != "start") {
                continue;
            }
            std::fflush(stdout);
            const pid_t pid = fork();
            if (pid < 0) {
                std::perror("fork");
                return 2;
            }
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                rewrite(store);
            }
            std::printf("pid %d\n", int(pid));
            std::fflush(stdout);
            int status = 0;
            waitpid(pid, &status, 0);
            const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            std::printf("ended %s\n", killed ? "killed" : "otherwise");
            std::fflush(stdout);
        }
        return 0;
    }

    if (args.at(1) == QStringLiteral("limited") && args.size() == 4) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{args.at(3).toULong(), args.at(3).toULong()};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            std::perror("setrlimit");
            return 2;
        }
        try {
            save(store, true);
        } catch (const StorageError& e) {
            std::printf("failed: %s\n", e.what());
            return 0;
        }
        std::printf("written\n");
        return 3;
    }
    return 2;
}
