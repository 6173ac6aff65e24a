// What the backup and the restore of an archive share while their blocks
// travel through the worker threads.
#pragma once

namespace backup {

// Waits for the jobs still queued when an operation ends early: they must
// not outlive the buffers of the run that gave them.
template <class Queue>
void waitForQueued(Queue &queue)
{
    for (auto &step : queue)
        if (step.block && step.block->done.valid())
            step.block->done.wait();
}

} // namespace backup
