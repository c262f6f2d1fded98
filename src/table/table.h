// The table engine: every public header at once.
#pragma once
#include "table/fields.h"
#include "table/navigate.h"
#include "table/pack.h"
#include "table/record_buffer.h"
#include "table/slots.h"
#include "table/workarea.h"
