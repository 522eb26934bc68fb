#pragma once

namespace ixo {

// The points a read passes on its way from the request to what the window
// shows, for a benchmark to time where the time goes. Nothing happens at
// them unless a sink is set: a mark costs one load and a branch.
enum class LoadStage {
    requestSent,     // the request handed to the connection
    answerReceived,  // the answer's last byte in
    answerParsed,    // the answer's JSON parsed
    answerDecoded,   // its records made of the JSON
    contractsShown,  // the contract list model reset with them
};

using LoadStageSink = void (*)(LoadStage);

// One sink for the whole program; nullptr for none (the default).
void setLoadStageSink(LoadStageSink sink);
void markLoadStage(LoadStage stage);

}  // namespace ixo
