#pragma once

#include "json/json_document.h"
#include "json/json_view.h"
#include "json/list_decoding.h"

#include <QByteArray>
#include <QList>

#include <cstddef>

namespace ixo {

// Turns an HTTP answer of quorvane_bff into its "data" object, and takes the
// operations' root fields out of it.
class AnswerReading {
public:
    // Answers nested deeper than this (arrays and objects) are a DecodingError.
    static constexpr int maxDepth = 256;

    // status != 200 and GraphQL errors throw BackendError; see IxoClient. The
    // document's root is the "data" object. A body with room for
    // JsonDocument::padding bytes after it, and not shared, is parsed in place.
    static JsonDocument data(int status, QByteArrayView contentType, QByteArray body);

    // The object under key; missing, null or another type is a DecodingError.
    static JsonView object(JsonView data, const char* key);

    // The list under key, each element decoded by Record::fromJsonView, in
    // order; records that share texts within a list take a ListDecoding.
    template <typename Record>
    static QList<Record> list(JsonView data, const char* key) {
        const JsonView array = listUnder(data, key);
        QList<Record> records;
        records.reserve(static_cast<qsizetype>(array.sizeHint()));
        std::size_t index = 0;
        json::ListDecoding decoding;
        array.forEachElement([&](JsonView element) {
            requireObjectElement(element, key, index++);
            if constexpr (requires { Record::fromJsonView(element, decoding); }) {
                records.append(Record::fromJsonView(element, decoding));
            } else {
                records.append(Record::fromJsonView(element));
            }
        });
        return records;
    }

private:
    static JsonView listUnder(JsonView data, const char* key);
    static void requireObjectElement(JsonView element, const char* key, std::size_t index);
};

}  // namespace ixo
