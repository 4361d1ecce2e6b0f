#include "extraction/pipeline/threaded_run.h"

#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "extraction/block_cutter.h"
#include "extraction/pipeline/block_placer.h"
#include "extraction/pipeline/crew.h"
#include "extraction/pipeline/in_order_reader.h"
#include "extraction/pipeline/line_reader.h"
#include "extraction/pipeline/placed_block.h"
#include "extraction/pipeline/result_writer.h"
#include "extraction/pipeline/slot_queue.h"

namespace extraction::pipeline {

bool RunOnThreads(const CutInput& input, const TemplateParts& parts, const Layout& layout,
                  unsigned workers, CutSink& result, const CutReport& report) {
  // Allocated here, so that a lack of memory is met before any thread starts.
  SlotQueue queue(layout, std::size_t{2} * workers + 2);
  std::vector<std::unique_ptr<BlockCutter>> cutters;
  for (unsigned i = 0; i < workers; ++i) cutters.push_back(std::make_unique<BlockCutter>(parts));
  SharedLine shared;
  const bool placing = input.readAgain && input.length;
  const bool lineWanted = report.progress || report.readEnded;
  std::unique_ptr<LineReader> reader;
  if (placing) {
    // While the reader is in a long line the cutters have little to do: as many threads look
    // ahead through it.
    reader = std::make_unique<BlockPlacer>(input, parts, layout, queue, workers);
  } else {
    reader = std::make_unique<InOrderReader>(input, parts, layout, queue, PipeBlocks::kFilled);
  }
  if (lineWanted && !placing) reader->ShareLineWith(shared);

  Crew crew(queue);
  for (auto& cutter : cutters) {
    bool started = crew.Start([&queue, &cutter = *cutter, &input, &layout] {
      while (Slot* slot = queue.Take()) {
        std::exception_ptr error;
        try {
          if (slot->readSize != 0) ReadPlaced(*slot, input, layout);
          slot->outputSize = cutter.Cut(slot->block, slot->output.get());
        } catch (...) {
          error = std::current_exception();
        }
        queue.Cut(*slot, std::move(error));
      }
    });
    if (!started) break;
  }
  if (crew.size() == 0) return false;
  bool readerStarted = crew.Start([&queue, &reader] {
    try {
      reader->Run();
      queue.ReaderFinished(nullptr);
    } catch (const ReaderStopped&) {
      queue.ReaderFinished(nullptr);
    } catch (...) {
      queue.ReaderFinished(std::current_exception());
    }
  });
  if (!readerStarted) return false;

  // When the reader places the blocks, the lines read so far, in order, are known from the blocks
  // that have been cut: the last line complete in those written, and the one the block being
  // written ends with.
  std::string written;
  const std::string* lastWritten = nullptr;  // &written, once a block written completed a line
  const std::string* shown = nullptr;
  std::string line;
  auto tick = [&] {
    if (!report.progress) return;
    if (placing) {
      report.progress(shown);
      return;
    }
    bool seen = false;
    {
      std::lock_guard lock(shared.mutex);
      seen = shared.seen;
      if (seen) line.assign(shared.line);
    }
    report.progress(seen ? &line : nullptr);
  };
  for (unsigned long long index = 0;; ++index) {
    std::exception_ptr readError;
    Slot* slot = queue.WaitFor(index, readError, tick);
    if (readError) {
      // The reader's thread has ended: what it last read stays as it was.
      ReportReadFailure(*reader, report, lastWritten);
      std::rethrow_exception(readError);
    }
    if (slot == nullptr) break;
    if (slot->error) {
      if (slot->readFailed) {
        ReportReadFailure(slot->shrank, slot->lineSeen ? &slot->lastLine : lastWritten, report);
      }
      std::rethrow_exception(slot->error);
    }
    if (slot->lineSeen) shown = &slot->lastLine;
    WriteChecked(result, *slot, report, tick);
    if (slot->lineSeen) {
      // Before the slot is handed back to the reader.
      written.swap(slot->lastLine);
      lastWritten = &written;
      shown = lastWritten;
    }
    const bool endsInput = slot->endsInput;
    queue.Written();
    tick();
    if (endsInput) break;
  }
  if (report.readEnded) {
    if (placing) {
      report.readEnded(lastWritten);
    } else {
      std::lock_guard lock(shared.mutex);
      report.readEnded(shared.seen ? &shared.line : nullptr);
    }
  }
  return true;
}

}  // namespace extraction::pipeline
