/*
 * Defines the command that takes a blob from the bridge by its id and puts it in the transfer
 * stash, answering with size and token. The handler shares ownership of both objects, so they live
 * as long as it does.
 */
#include "app/blob_transfer_command.hpp"

namespace app {

commands::CommandEntry blob_transfer_command(std::shared_ptr<automation::Bridge> bridge,
                                             std::shared_ptr<files::TransferStash> transfers) {
    return {"automation_take_blob_transfer",
            {{"id", commands::ArgType::U64}},
            commands::Runs::Synchronous,
            [bridge = std::move(bridge), transfers = std::move(transfers)](const shell::CommandCall& call,
                                                                            shell::Reply reply) {
                auto bytes = bridge->take_blob(call.args.at("id").get<std::uint64_t>());
                if (!bytes) return reply.reject(bytes.error());
                // Read first, because the bytes are moved out below.
                const std::size_t size = bytes.value().size();
                reply.resolve({{"size", size}, {"transfer", transfers->put(std::move(bytes).value())}});
            }};
}

}  // namespace app
