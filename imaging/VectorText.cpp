#include "imaging/VectorText.h"

TCreateVectorTextProc CreateVectorText = nullptr;
TMeasureVectorTextProc MeasureVectorText = nullptr;
TCreateTextProducerProc CreateTextProducer = nullptr;
