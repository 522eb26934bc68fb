// Fuzz entry point for reading answers of quorvane_bff: the input is split
// into a status, a Content-Type and a body; the body is decoded with the
// charset of that Content-Type, parsed as JSON, and every root field the
// client reads is decoded into its records. Only the failures the client
// documents may come out (BackendError, DecodingError, TextFormatError, a
// JSON parse error); anything else escapes and is reported as a crash. Every
// answer is also read by nlohmann::json, the reader the client had before its
// faster one: where the two disagree, the program aborts.

#include "client/answer_reading.h"
#include "client/backend_error.h"
#include "client/body_text.h"
#include "client/failure_text.h"
#include "client/json_syntax_error.h"
#include "client/text_format_error.h"
#include "json/decoding_error.h"
#include "json/json_reading.h"
#include "models/contract.h"
#include "models/contract_example.h"
#include "models/ixo_project.h"
#include "models/ixo_session.h"
#include "models/sync_result.h"
#include "models/sync_target.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

using ixo::AnswerReading;
using ixo::Json;

// Input layout: one byte choosing the status, then the Content-Type up to the
// first line feed (a missing line feed means no Content-Type header at all),
// then the body.
struct Answer {
    int status = 200;
    std::optional<QByteArray> contentType;
    QByteArray body;
};

Answer split(const std::uint8_t* data, std::size_t size) {
    static constexpr std::array<int, 8> statuses{200, 200, 200, 200, 500, 404, 201, 204};
    Answer answer;
    if (size == 0) {
        return answer;
    }
    answer.status = statuses[data[0] % statuses.size()];
    const QByteArrayView rest(reinterpret_cast<const char*>(data + 1),
                              static_cast<qsizetype>(size - 1));
    const qsizetype newline = rest.indexOf('\n');
    if (newline < 0) {
        answer.body = rest.toByteArray();
        return answer;
    }
    answer.contentType = rest.first(newline).toByteArray();
    answer.body = rest.sliced(newline + 1).toByteArray();
    return answer;
}

template <typename Decode>
void decodeRoot(Decode decode) {
    try {
        decode();
    } catch (const ixo::DecodingError& e) {
        (void)ixo::failureText(e);
    }
}

template <typename Record>
void list(ixo::JsonView data, const char* key) {
    decodeRoot([&] { (void)AnswerReading::list<Record>(data, key); });
}

template <typename Record>
void object(ixo::JsonView data, const char* key) {
    decodeRoot([&] { (void)Record::fromJsonView(AnswerReading::object(data, key)); });
}

[[noreturn]] void disagree(const char* what) {
    std::fprintf(stderr, "The readings disagree: %s\n", what);
    std::abort();
}

// Both readings agree: an answer read is one nlohmann::json (the client's
// reader before simdjson) reads too, within the depth limit, with a data
// object of the same compact text; an answer with a data object and no
// errors that nlohmann::json reads within the depth limit is read.
void compareWithCarefulReading(const Answer& answer, QByteArrayView contentType,
                               const ixo::JsonDocument* read) {
    if (answer.status != 200) {
        return;
    }
    QByteArray text;
    try {
        text = ixo::BodyText::toUtf8(answer.body, ixo::BodyText::charsetFor(contentType));
    } catch (const ixo::TextFormatError&) {
        if (read) {
            disagree("an answer not in its charset was read");
        }
        return;
    }
    // nlohmann::json copies deep values recursively: what is too deep for the
    // client is not given to it.
    if (ixo::json::offsetBeyondDepth(text, AnswerReading::maxDepth)) {
        if (read) {
            disagree("an answer nested too deep was read");
        }
        return;
    }
    // nlohmann::json stops at a NUL byte as if the text ended there; JSON
    // allows one nowhere.
    std::optional<Json> careful;
    try {
        if (!ixo::json::nulOffset(text)) {
            careful = Json::parse(text.cbegin(), text.cend());
        }
    } catch (const nlohmann::json::exception&) {
    }
    if (read) {
        if (!careful || !careful->is_object() || !careful->contains("data") ||
            !careful->at("data").is_object()) {
            disagree("nlohmann::json finds no data object in an answer read");
        }
        std::string compact;
        ixo::json::appendCompact(read->root(), compact);
        const std::string expected = careful->at("data").dump();
        if (compact != expected) {
            std::fprintf(stderr, "%s\n%s\n", compact.c_str(), expected.c_str());
            disagree("the compact texts differ");
        }
    } else if (careful && careful->is_object() && careful->contains("data") &&
               careful->at("data").is_object() &&
               (!careful->contains("errors") || careful->at("errors").is_null())) {
        disagree("an answer nlohmann::json reads was refused");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Answer answer = split(data, size);
    const QByteArrayView contentType =
        answer.contentType ? QByteArrayView(*answer.contentType) : QByteArrayView();
    (void)ixo::BodyText::charsetFor(contentType);

    std::optional<ixo::JsonDocument> document;
    try {
        document = AnswerReading::data(answer.status, contentType, answer.body);
    } catch (const ixo::BackendError& e) {
        (void)ixo::failureText(e);
    } catch (const ixo::DecodingError& e) {
        (void)ixo::failureText(e);
    } catch (const ixo::TextFormatError& e) {
        (void)ixo::failureText(e);
    } catch (const ixo::JsonSyntaxError& e) {
        (void)ixo::failureText(e);
    }
    compareWithCarefulReading(answer, contentType, document ? &*document : nullptr);
    if (!document) {
        return 0;
    }
    const ixo::JsonView root = document->root();

    object<ixo::IxoSession>(root, "login");
    list<ixo::IxoProject>(root, "projects");
    list<ixo::Contract>(root, "contracts");
    object<ixo::Contract>(root, "createContract");
    object<ixo::Contract>(root, "updateContract");
    list<ixo::ContractExample>(root, "contractExamples");
    object<ixo::ContractExample>(root, "createContractExample");
    object<ixo::ContractExample>(root, "updateContractExample");
    list<ixo::SyncTarget>(root, "syncTargets");
    object<ixo::SyncTarget>(root, "createSyncTarget");
    object<ixo::SyncResult>(root, "runSync");
    return 0;
}
