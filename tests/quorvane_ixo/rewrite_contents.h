#pragma once

// The two contents that the rewriting helper writes in turn, and that the
// test that kills it expects to find whole.

#include "models/workspace.h"

#include <QList>
#include <QString>

namespace ixo::test {

struct RewriteContent {
    QList<Workspace> workspaces;
    QString active;
};

// "alpha": 160 imported workspaces; "beta": 260 manual ones with longer names.
// Both are tens of kilobytes, so a write takes several system calls.
inline RewriteContent rewriteContent(bool beta) {
    RewriteContent content;
    const int count = beta ? 260 : 160;
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i).rightJustified(4, QLatin1Char('0'));
        if (beta) {
            content.workspaces.append(Workspace(
                QStringLiteral("beta-") + n,
                QStringLiteral("Beta workspace number %1 \"quoted\" \\ with a longer name").arg(n),
                QStringLiteral("https://beta-%1.example.com").arg(n)));
        } else {
            content.workspaces.append(Workspace(
                QStringLiteral("alpha-") + n, QStringLiteral("Alpha %1").arg(n),
                QStringLiteral("https://alpha.example.com/%1").arg(n), WorkspaceSource::vadro,
                QStringLiteral("vadro-%1").arg(n), QStringLiteral("Vadro project %1").arg(n)));
        }
    }
    content.active = content.workspaces.at(count / 2).id();
    return content;
}

}  // namespace ixo::test
