// The client's side of a load whose files lie on the client: ClientFeeder
// runs the conversation on the caller's connection. In push mode: the first
// request, then one continuation call per chunk of the files' stream
// (clientstream.h) while the node answers 3534. In file-access mode: one
// request, inside which the node reads the files through the remote file
// services that the feeder answers (clientfiles.h); the feeder answers them
// in push mode too, refusing every name its request does not hold.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clientfiles.h"
#include "clientstream.h"
#include "outcome.h"
#include "utilitychannel.h"
#include "utilityrequests.h"

namespace kvt::load {

class ClientFeeder {
public:
    // `outputs` adds the rooms the caller reads from the last answer.
    ClientFeeder(std::vector<std::string> files, std::function<void(app::RequestBlock&)> outputs);
    // The node reads the files itself (file-access mode) instead of a stream.
    void useFileAccess() { m_fileAccess = true; }

    // Sends `first` (the load request, which gets the stream's triplets),
    // then the chunks while the node asks for them; the last answer's
    // request block stays readable through last().
    app::Outcome run(app::UtilityConnection& connection, std::unique_ptr<app::RequestBlock> first);
    const app::RequestBlock* last() const { return m_last.get(); }
    int calls() const { return m_calls; }

private:
    ClientStream m_stream;
    ClientFiles m_files;
    bool m_fileAccess = false;
    std::function<void(app::RequestBlock&)> m_outputs;
    std::unique_ptr<app::RequestBlock> m_last;
    int m_calls = 0;
};

}  // namespace kvt::load
