// The object and command framework: everything a module includes.
#pragma once

#include "qvattrobj.h"
#include "qvcommand.h"
#include "qvdocument.h"
#include "qvmetadoc.h"
#include "qvtype.h"
#include "qvvalue.h"
