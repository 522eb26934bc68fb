// Fuzz entry point for reading answers of quorvane_bff: the input is split
// into a status, a Content-Type and a body; the body is decoded with the
// charset of that Content-Type, parsed as JSON, and every root field the
// client reads is decoded into its records. Only the failures the client
// documents may come out (BackendError, DecodingError, TextFormatError, a
// JSON parse error); anything else escapes and is reported as a crash.

#include "client/answer_reading.h"
#include "client/backend_error.h"
#include "client/body_text.h"
#include "client/failure_text.h"
#include "client/text_format_error.h"
#include "models/contract.h"
#include "models/contract_example.h"
#include "models/decoding_error.h"
#include "models/ixo_project.h"
#include "models/ixo_session.h"
#include "models/sync_result.h"
#include "models/sync_target.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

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
void list(const Json& data, const char* key) {
    decodeRoot([&] { (void)AnswerReading::list<Record>(data, key); });
}

template <typename Record>
void object(const Json& data, const char* key) {
    decodeRoot([&] { (void)Record::fromJson(AnswerReading::object(data, key)); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Answer answer = split(data, size);
    const QByteArrayView contentType =
        answer.contentType ? QByteArrayView(*answer.contentType) : QByteArrayView();
    (void)ixo::BodyText::charsetFor(contentType);

    Json root;
    try {
        root = AnswerReading::data(answer.status, contentType, answer.body);
    } catch (const ixo::BackendError& e) {
        (void)ixo::failureText(e);
        return 0;
    } catch (const ixo::DecodingError& e) {
        (void)ixo::failureText(e);
        return 0;
    } catch (const ixo::TextFormatError& e) {
        (void)ixo::failureText(e);
        return 0;
    } catch (const nlohmann::json::parse_error& e) {
        (void)ixo::failureText(e);
        return 0;
    }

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
