// Entry point: read the options, then convert; standard output is checked
// on the way out.
#include "morva.h"
#include "session.h"
#include "standard_output.h"

int main(int argc, char **argv)
{
    // Before the session, whose reset points the messages at stdout.
    check_standard_output_writes();
    conversion_session session;
    const char *input_path = "";
    const char *output_path = "";
    int32_t status = read_options(argc, argv, &input_path, &output_path);
    if (status < 0)
        status = morva(input_path, output_path);
    return finish_standard_output(status);
}
