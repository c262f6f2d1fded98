// The table of standard error texts, looked up by exact code.
#include "errors/errors.h"

namespace errors {

namespace {

// Turns a numeric error code into the text shown for it. The texts sit in a constant table that
// needs no set-up and is never changed, so ErrorText depends on nothing but its argument. A lookup
// passes through four stages in a fixed order: zero, the table, the network range, and a general
// text for whatever is left. A new text needs only a new row in the table, as the lookup walks
// over the whole of it.
struct Entry {
  // Each code appears once in the table. A text may appear under several codes, as "Disk
  // write-protected" does for 19 and 150, so a text does not lead back to one code.
  uint16_t code;
  // Points to a string literal, which lives as long as the program, so nothing has to be freed.
  const char* text;
};

// Sorted by code; codes absent here (and outside the network range) are
// "Undefined error".
constexpr Entry kTable[] = {
    {1, "Invalid DOS function code"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Invalid file handle"},
    {8, "Not enough memory"},
    {9, "Memory block address invalid"},
    {10, "Environment invalid"},
    {11, "Format invalid"},
    {12, "Invalid file access code"},
    {13, "Data invalid"},
    {14, "Unknown unit"},
    {15, "Invalid drive number"},
    {16, "Cannot remove current directory"},
    {17, "Cannot rename across drives"},
    {18, "Too many open files"},
    {19, "Disk write-protected"},
    {20, "Unknown unit"},
    {21, "Drive not ready"},
    {22, "Unknown command"},
    {23, "CRC error in data"},
    {24, "Bad drive request structure length"},
    {25, "Disk seek error"},
    {26, "Unknown media type"},
    {27, "Disk sector not found"},
    {28, "Printer out of paper"},
    {29, "Device write fault"},
    {30, "Device read fault"},
    {31, "General failure"},
    {32, "File sharing violation"},
    {33, "File lock violation"},
    {34, "Disk change invalid"},
    {35, "File Control Block unavailable"},
    {36, "File sharing buffer overflow"},
    {50, "Unsupported network request"},
    {51, "Remote machine not listening"},
    {52, "Duplicate name on network"},
    {53, "Network name not found"},
    {54, "Network busy"},
    {55, "Device no longer exists on network"},
    {56, "Net-Bios command limit exceeded"},
    {57, "Error in network adapter hardware"},
    {58, "Incorrect response from network"},
    {59, "Unexpected network error"},
    {60, "Remote adapter incompatible"},
    {100, "Disk read error"},
    {101, "Disk write error"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid numeric format"},
    {150, "Disk write-protected"},
    {151, "Unknown unit"},
    {152, "Drive not ready"},
    {153, "Unknown command"},
    {154, "CRC error in data"},
    {155, "Bad drive request structure length"},
    {156, "Disk seek error"},
    {157, "Unknown media type"},
    {158, "Disk sector not found"},
    {159, "Printer out of paper"},
    {160, "Device write fault"},
    {161, "Device read fault"},
    {162, "Hardware failure"},
    {200, "Division by zero error"},
    {201, "Range check error"},
    {202, "Stack overflow error"},
    {203, "Heap overflow error"},
    {204, "Invalid pointer operation"},
    {205, "Floating point overflow"},
    {206, "Floating point underflow"},
    {207, "Invalid floating point operation"},
    {208, "Overlay-manager not installed"},
    {209, "Overlay file read error"},
    {210, "Not a dBASE data file"},
    {211, "Invalid database field type encountered"},
    {212, "Request beyond range"},
    {213, "End of file found unexpectedly"},
    {214, "File already in use"},
    {215, "No database in use"},
    {216, "Invalid size"},
    {217, "Insufficient memory"},
    {218, "Invalid pointer specified"},
    {219, "Cannot duplicate file handle"},
    {220, "Invalid parameter"},
    {221, "Index file not open"},
    {222, "Corrupted index file"},
    {223, "Index version mismatch"},
    {224, "Cyclical relationship detected"},
    {225, "Exclusive Use() required"},
    {226, "BROWSE not active"},
    {239, "Missing colon in time"},
    {240, "Non-numeric character in time"},
    {241, "Invalid time specified"},
    {242, "Negative time specified"},
    {243, "TimeDiff result negative"},
    {254, "Varnel internal error"},
    {1003, "Invalid memo address"},
    {1004, "Disk full"},
    {1005, "Memo file write error"},
    {1007, "Memo file is already open"},
    {1012, "Insufficent disk space to pack memo file"},
    {1017, "Cannot lock memo file"},
    {1018, "Cannot unlock memo file"},
    {1019, "Invalid memo operation: database not open or no memo field in database"},
    {1100, "Not a valid operation on Linked List"},
    {1101, "Virtual File Manager Unit not Linked in"},
    {1102, "Virtual File Memory Management Error"},
    {1200, "Record not locked"},
    {1201, "File not locked"},
    {1202, "Semaphore file error"},
};

} // namespace

// Code 0 means "no error" and has no text.
CountedString ErrorText(uint16_t code) {
  // Answered before the search, because 0 has no row in the table and would otherwise end as
  // "Undefined error".
  if (code == 0) return "";
  // Compares row by row from the top, so the result does not rest on the sorting. Code 2 stops at
  // the second row with "File not found"; code 7 matches no row and falls through to the tests
  // below.
  for (const Entry& e : kTable)
    if (e.code == code) return e.text;
  // Reached only when the table has no row for the code, so a row added inside this range would
  // win over the general text. Code 1202 still gets its own "Semaphore file error", 1203 and 1299
  // get "Network Error", and 1300 is undefined again.
  if (code >= 1203 && code <= 1299) return "Network Error";
  // Every code other than 0 therefore gets some text, and an empty result means code 0 alone.
  return "Undefined error";
}

} // namespace errors
