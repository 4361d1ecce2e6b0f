#include "extraction/pipeline/threaded_run.h"

#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "extraction/block_cutter.h"
#include "extraction/chunk_buffer.h"
#include "extraction/cut_sink.h"
#include "extraction/pipeline/block_placer.h"
#include "extraction/pipeline/crew.h"
#include "extraction/pipeline/in_order_reader.h"
#include "extraction/pipeline/line_reader.h"
#include "extraction/pipeline/placed_block.h"
#include "extraction/pipeline/result_writer.h"
#include "extraction/pipeline/slot_queue.h"

namespace extraction::pipeline {

namespace {

// Who writes the blocks the cutters cut. Each cutter its own: the output goes to the result from
// the cache of the processor that cut it, and no thread more than the processors runs, which pays
// on few processors (a run 11 to 22 % shorter on 2 and 3). The caller: on more, the cutters then
// never wait for their turn, which the writes, one at a time, would make them do (no faster on 4,
// a third slower on 6 and 8).
enum class Writer { kEachCutter, kCaller };
constexpr unsigned kMostSelfWriting = 3;  // cutters that write their own

// What one cutting thread works in, reused block after block so that it stays in its processor's
// cache: the block when the thread reads it itself, and its output when it writes it itself.
struct CutterWork {
  CutterWork(const TemplateParts& parts, LineEnd lineEnd, const Layout& layout, bool readsBlocks,
             Writer writer)
      : cutter(parts, lineEnd),
        input(readsBlocks ? std::make_unique<ChunkBuffer>(layout.InputSize()) : nullptr),
        output(writer == Writer::kEachCutter ? std::make_unique<ChunkBuffer>(layout.OutputSize())
                                             : nullptr) {}

  BlockCutter cutter;
  std::unique_ptr<ChunkBuffer> input;
  std::unique_ptr<ChunkBuffer> output;
};

// Cuts blocks from the queue, until there are none, and writes each one's output in its turn
// when it has an output buffer of its own.
void CutAndWrite(SlotQueue& queue, CutterWork& work, const CutInput& input, const Layout& layout,
                 CutSink& result) {
  while (Slot* slot = queue.Take()) {
    std::exception_ptr error;
    bool written = false;
    try {
      if (slot->readSize != 0) ReadPlaced(*slot, work.input->get(), input, layout);
      if (!work.output) {
        slot->outputSize = work.cutter.Cut(slot->block, slot->output.get());
      } else if (const std::size_t size = work.cutter.Cut(slot->block, work.output->get());
                 queue.AwaitTurn(*slot)) {
        WriteAll(
            result, std::string_view(work.output->get(), size),
            [&queue] {
              if (queue.Stopping()) throw ReaderStopped{};
            },
            [slot] { slot->writeFailed = true; });
        written = true;
      }
    } catch (const ReaderStopped&) {
      return;
    } catch (...) {
      error = std::current_exception();
    }
    queue.Cut(*slot, std::move(error), written);
  }
}

}  // namespace

std::optional<InputEnd> RunOnThreads(const CutInput& input, const TemplateParts& parts,
                                     LineEnd lineEnd, const Layout& layout, unsigned workers,
                                     CutSink& result, const CutReport& report) {
  // Allocated here, so that a lack of memory is met before any thread starts.
  SlotQueue queue(layout, std::size_t{2} * workers + 2);
  SharedLine shared;
  const bool placing = input.readAgain && input.length;
  const Writer writer = workers <= kMostSelfWriting ? Writer::kEachCutter : Writer::kCaller;
  std::vector<std::unique_ptr<CutterWork>> works;
  for (unsigned i = 0; i < workers; ++i) {
    works.push_back(std::make_unique<CutterWork>(parts, lineEnd, layout, placing, writer));
  }
  const bool lineWanted = report.progress || report.readEnded;
  std::unique_ptr<LineReader> reader;
  if (placing) {
    // While the reader is in a long line the cutters have little to do: as many threads look
    // ahead through it.
    reader = std::make_unique<BlockPlacer>(input, parts, lineEnd, layout, queue, workers);
  } else {
    reader =
        std::make_unique<InOrderReader>(input, parts, lineEnd, layout, queue, PipeBlocks::kFilled);
  }
  if (lineWanted && !placing) reader->ShareLineWith(shared);

  Crew crew(queue);
  for (auto& work : works) {
    bool started = crew.Start([&queue, &work = *work, &input, &layout, &result] {
      CutAndWrite(queue, work, input, layout, result);
    });
    if (!started) break;
  }
  if (crew.size() == 0) return std::nullopt;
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
  if (!readerStarted) return std::nullopt;

  // When the reader places the blocks, the lines read so far, in order, are known from the blocks
  // on the result: the last line complete in them, or in the one being written.
  std::string line;
  auto lastWritten = [&] { return queue.LastWritten(line); };
  auto tick = [&] {
    if (!report.progress) return;
    if (placing) {
      report.progress(queue.LastWritten(line, SlotQueue::Lines::kBeingWritten));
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
  for (;;) {
    std::exception_ptr readError;
    Slot* slot = queue.WaitForWriter(readError, tick);
    if (readError) {
      // The reader's thread has ended: what it last read stays as it was.
      ReportReadFailure(*reader, report, lastWritten());
      std::rethrow_exception(readError);
    }
    if (slot == nullptr) break;
    if (slot->error) {
      if (slot->readFailed) {
        ReportReadFailure(slot->shrank, slot->lineSeen ? &slot->lastLine : lastWritten(), report);
      }
      if (slot->writeFailed && report.writeFailed) report.writeFailed();
      std::rethrow_exception(slot->error);
    }
    queue.Writing();
    WriteChecked(result, *slot, report, tick);
    queue.OnResult(*slot);
    tick();
  }
  if (report.readEnded) {
    if (placing) {
      report.readEnded(lastWritten());
    } else {
      std::lock_guard lock(shared.mutex);
      report.readEnded(shared.seen ? &shared.line : nullptr);
    }
  }
  // Unless a placed block's mark ended the result, the reader has finished, and what it met holds.
  const bool mark = queue.EndedAtMark() || reader->metEndOfFileMark();
  return mark ? InputEnd::kEndOfFileMark : InputEnd::kReadToEnd;
}

}  // namespace extraction::pipeline
