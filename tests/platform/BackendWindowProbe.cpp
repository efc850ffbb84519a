// A bare program for the back-end tests: one window that logs the keys and clicks it gets and
// marks where a click landed, on the back end the environment picks (GTK, or headless with a
// screenshot). The real program now starts the whole main frame, so the back end is checked here.
#include "platform/backend/Application.h"

int main()
{
    return backend::RunApplicationWindow("Brellix");
}
