/*
 * Checks a contract's examples against its two shapes. The constructor hands each shape to its own
 * ShapeChecker once, check() runs an example through both, and Fit::lines() words the outcome with
 * the side in front of each line.
 */
#include "shapes/example_checker.h"

#include "models/contract.h"
#include "models/contract_example.h"

namespace ixo {

namespace {

constexpr qint64 kFirstSuccess = 200;
constexpr qint64 kLastSuccess = 299;

void addLines(QStringList& lines, const QString& side, const ShapeFit& fit) {
    for (const ShapeDifference& difference : fit.differences) {
        lines.append(side + difference.text());
    }
    // The count can exceed the differences listed: with 60 counted and 50 listed, the closing line
    // says "mais 10 diferenças".
    if (fit.count > fit.differences.size()) {
        lines.append(side +
                     QStringLiteral("mais %1 diferenças").arg(fit.count - fit.differences.size()));
    }
}

}  // namespace

QStringList ExampleChecker::Fit::lines() const {
    QStringList lines;
    addLines(lines, QStringLiteral("Request: "), request);
    addLines(lines, QStringLiteral("Response: "), response);
    return lines;
}

ExampleChecker::ExampleChecker(const Contract& contract)
    : _request(requestShape(contract)), _response(responseShape(contract)) {}

QByteArray ExampleChecker::requestShape(const Contract& contract) {
    return contract.requestShape.utf8Array();
}

QByteArray ExampleChecker::responseShape(const Contract& contract) {
    return contract.responseShape.utf8Array();
}

ExampleChecker::Fit ExampleChecker::check(const ContractExample& example) const {
    Fit fit;
    if (example.requestExample) {
        fit.request = _request.check(example.requestExample->toUtf8());
    }
    // An example without a status code is taken as a success. With 404, fit.response stays as
    // constructed, while the request is still checked.
    const bool success = !example.statusCode || (*example.statusCode >= kFirstSuccess &&
                                                 *example.statusCode <= kLastSuccess);
    if (example.responseExample && success) {
        fit.response = _response.check(example.responseExample->toUtf8());
    }
    return fit;
}

}  // namespace ixo
