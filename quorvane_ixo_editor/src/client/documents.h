/*
 * Holds the query text of each backend operation, which IxoClient posts together with a separate
 * JSON object of variables. Three names have to agree: the variables declared here with the keys
 * IxoClient sends, the root field with the key it hands to AnswerReading, and the selected fields
 * with what the record's fromJsonView reads.
 */
#pragma once

// The GraphQL documents the client sends to quorvane_bff, one per operation.
// The reference backend's tests read this file to check each document against
// its schema, so keep one `inline constexpr const char* name = "...";` a line.

namespace ixo::documents {

// clang-format off
inline constexpr const char* login = "mutation Login($email: String, $password: String!) { login(email: $email, password: $password) { id token email corporationId name avatarUrl } }";
inline constexpr const char* projects = "query { projects { id name } }";
// For global contracts getContracts sends a null projectId along with global = true, so both
// variables are nullable here.
inline constexpr const char* contracts = "query($projectId: ID, $global: Boolean) { contracts(projectId: $projectId, global: $global) { id corporationId projectId repositoryId name kind source pathOrOperation requestShape responseShape active } }";
// Selects the same fields as contracts and updateContract, since all three answers are decoded by
// Contract::fromJsonView; change the selections together.
inline constexpr const char* createContract = "mutation CreateContract($input: ContractInput!) { createContract(input: $input) { id corporationId projectId repositoryId name kind source pathOrOperation requestShape responseShape active } }";
inline constexpr const char* updateContract = "mutation UpdateContract($id: ID!, $input: ContractInput!) { updateContract(id: $id, input: $input) { id corporationId projectId repositoryId name kind source pathOrOperation requestShape responseShape active } }";
// GraphQL requires a selection on an object, but deleteContract discards the answer: failure shows
// as a thrown error, and success is not looked at.
inline constexpr const char* deleteContract = "mutation DeleteContract($id: ID!) { deleteContract(id: $id) { success } }";
inline constexpr const char* contractExamples = "query ContractExamples($contractId: ID!) { contractExamples(contractId: $contractId) { id contractId name requestExample responseExample statusCode } }";
inline constexpr const char* createContractExample = "mutation CreateContractExample($contractId: ID!, $input: ContractExampleInput!) { createContractExample(contractId: $contractId, input: $input) { id contractId name requestExample responseExample statusCode } }";
inline constexpr const char* updateContractExample = "mutation UpdateContractExample($contractId: ID!, $exampleId: ID!, $input: ContractExampleInput!) { updateContractExample(contractId: $contractId, exampleId: $exampleId, input: $input) { id contractId name requestExample responseExample statusCode } }";
inline constexpr const char* deleteContractExample = "mutation DeleteContractExample($contractId: ID!, $exampleId: ID!) { deleteContractExample(contractId: $contractId, exampleId: $exampleId) { success } }";
inline constexpr const char* syncTargets = "query($projectId: ID) { syncTargets(projectId: $projectId) { id projectId repositoryId name kind baseUrl graphqlPath openapiPath lastSyncedAt lastSyncStatus lastSyncError active } }";
// The auth header name and value given to createSyncTarget go out with the input; the selection
// does not ask for them back.
inline constexpr const char* createSyncTarget = "mutation CreateSyncTarget($input: SyncTargetInput!) { createSyncTarget(input: $input) { id projectId repositoryId name kind baseUrl graphqlPath openapiPath lastSyncedAt lastSyncStatus lastSyncError active } }";
inline constexpr const char* deleteSyncTarget = "mutation DeleteSyncTarget($id: ID!) { deleteSyncTarget(id: $id) { success } }";
// Posted with _syncRunTimeout in place of the usual transfer timeout, and with Sending::once, as a
// write.
inline constexpr const char* runSync = "mutation RunSync($syncTargetId: ID!) { runSync(syncTargetId: $syncTargetId) { created updated deactivated status error } }";
// clang-format on

}  // namespace ixo::documents
