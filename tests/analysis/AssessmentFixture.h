#pragma once
#include "AssessmentRows.h"
