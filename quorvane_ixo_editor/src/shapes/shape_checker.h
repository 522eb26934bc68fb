#pragma once

#include "shapes/shape_fit.h"

#include <QByteArrayView>

#include <cstddef>
#include <memory>

namespace ixo {

// A shape read once, for checking many examples against it.
class ShapeChecker {
public:
    ShapeChecker();
    explicit ShapeChecker(QByteArrayView shape);
    ~ShapeChecker();
    ShapeChecker(ShapeChecker&&) noexcept;
    ShapeChecker& operator=(ShapeChecker&&) noexcept;

    // Whether the shape is JSON (and so examples can be checked).
    bool usable() const;
    // Keeps what it read of the shape's objects for the next checks, so one
    // checker is for one thread at a time.
    ShapeFit check(QByteArrayView example) const;

    // Deepest nesting read, as elsewhere in the program.
    static constexpr std::size_t kMaxDepth = 1024;

    struct Parsed;

private:
    std::unique_ptr<Parsed> _shape;
};

}  // namespace ixo
