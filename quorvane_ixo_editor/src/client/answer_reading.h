#pragma once

#include "models/json.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QList>

namespace ixo {

// Turns an HTTP answer of quorvane_bff into its "data" object, and takes the
// operations' root fields out of it.
class AnswerReading {
public:
    // Answers nested deeper than this (arrays and objects) are a DecodingError.
    static constexpr int maxDepth = 256;

    // status != 200 and GraphQL errors throw BackendError; see IxoClient.
    static Json data(int status, QByteArrayView contentType, const QByteArray& body);

    // The object under key; missing, null or another type is a DecodingError.
    static const Json& object(const Json& data, const char* key);

    // The list under key, each element decoded by Record::fromJson, in order.
    template <typename Record>
    static QList<Record> list(const Json& data, const char* key) {
        const Json& array = listUnder(data, key);
        QList<Record> records;
        records.reserve(static_cast<qsizetype>(array.size()));
        std::size_t index = 0;
        for (const Json& element : array) {
            requireObjectElement(element, key, index++);
            records.append(Record::fromJson(element));
        }
        return records;
    }

private:
    static const Json& listUnder(const Json& data, const char* key);
    static void requireObjectElement(const Json& element, const char* key, std::size_t index);
};

}  // namespace ixo
