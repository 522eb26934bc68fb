#pragma once

#include <QString>

#include <exception>

namespace ixo {

// What the editor says after a save failed: the failure for the page's banner
// or the sync section's red line, and the notice of the form brought back.
// `reloaded`: the write may have landed (writeMayHaveLanded), and the list it
// went to was read again first.
struct FailedSave {
    QString error;
    QString notice;

    static FailedSave of(std::exception_ptr failure, bool reloaded);
    // The same for a delete and a sync run, which keep no form.
    static QString ofDelete(std::exception_ptr failure, bool reloaded);
    static QString ofRun(std::exception_ptr failure, bool reloaded);
};

}  // namespace ixo
