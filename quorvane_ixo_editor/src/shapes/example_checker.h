#pragma once

#include "shapes/shape_checker.h"

#include <QByteArray>
#include <QStringList>

namespace ixo {

struct Contract;
struct ContractExample;

// The examples of one contract against its shapes: the request against the
// request shape, the response against the response shape. The response of
// an example whose status code lies outside 200-299 is an error answer, which
// the response shape does not describe: it is not checked.
class ExampleChecker {
public:
    struct Fit {
        ShapeFit request;
        ShapeFit response;

        bool differs() const { return request.differs() || response.differs(); }
        qsizetype count() const { return request.count + response.count; }
        // "Response: $.total: número no shape, texto no exemplo", request first.
        QStringList lines() const;
    };

    ExampleChecker() = default;
    explicit ExampleChecker(const Contract& contract);

    Fit check(const ContractExample& example) const;

    // A contract's shapes as UTF-8 (empty when absent).
    static QByteArray requestShape(const Contract& contract);
    static QByteArray responseShape(const Contract& contract);

private:
    ShapeChecker _request;
    ShapeChecker _response;
};

}  // namespace ixo
