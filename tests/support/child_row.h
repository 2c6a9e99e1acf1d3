#pragma once

// A test row that could end the process runs in a child process: a decoder
// that runs out of memory ends its process (std::bad_alloc), which would end
// every row after it with no word on which one did. The child is this test
// program again, asked to run only the current row, with its memory bounded
// a gigabyte above where it starts (not under AddressSanitizer, which maps
// far more than it uses), so a runaway ends as a failed row rather than by
// filling the machine.
//
//     if (!childRow::runsHere())
//         return; // the parent: the child's outcome is this row's
//     ... the row's own checks ...
namespace childRow {

// True in the child, where the row's own checks run. In the parent, runs the
// row in a child, fails the row (with the child's output) unless it passed
// there, and gives false.
bool runsHere(int timeoutMs = 180000);

} // namespace childRow
