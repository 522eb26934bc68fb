// A helper of the workspaces file tests: rewrites the file through the real
// store, as the application does.
//
//   workspace_rewriter loop DIR
//     writes "alpha", prints "written", waits for a line on standard input,
//     then writes "beta", "alpha", "beta", ... until it is killed.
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

#include <sys/resource.h>

using namespace ixo;

namespace {

void save(const WorkspaceStore& store, bool beta) {
    const test::RewriteContent content = test::rewriteContent(beta);
    test::await(store.saveAll(content.workspaces, content.active));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: workspace_rewriter loop DIR | limited DIR BYTES\n");
        return 2;
    }
    const WorkspaceStore store(std::make_shared<MemorySecretStore>(), args.at(2));

    if (args.at(1) == QStringLiteral("loop")) {
        save(store, false);
        std::printf("written\n");
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
        for (bool beta = true;; beta = !beta) {
            save(store, beta);
        }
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
