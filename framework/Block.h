// The samples one process call covers: `count` samples from position `offset` of every buffer.
#pragma once

struct Block {
    int offset;
    int count;
};
