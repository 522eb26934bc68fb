#pragma once

#include <QString>

class QWidget;

// What a screen reader finds in a window: every object a user can act on
// that is shown must have a name it can say, a progress indicator must say
// that it is busy, and each row of the contract list must read as the row
// shows itself ("name, kind, path, badges"). Tab must also go where the eyes
// go: from each stop to the next in reading order.
class AccessibilityAudit {
public:
    // Walks `window`'s accessible tree as it is now and prints each fault
    // under the name of the state shown.
    void check(QWidget* window, const QString& state);

    // Walks the Tab order of `window` (or of its open dialog) and prints each
    // step that goes back against the reading order.
    void checkFocusOrder(QWidget* window, const QString& state);

    // Also prints every object to act on with its name, to read them over.
    void setListing(bool listing) { _listing = listing; }

    int faults() const { return _faults; }
    int objects() const { return _objects; }

private:
    void report(const QString& state, const QString& what);

    bool _listing = false;
    int _faults = 0;
    int _objects = 0;
};
