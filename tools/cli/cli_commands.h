#pragma once

class TCliSession;

// The commands of parsetta-cli; each returns the exit status (TCliExit) or throws TCliError.
int CommandList(TCliSession& session);
int CommandRead(TCliSession& session);
int CommandWrite(TCliSession& session);
int CommandExport(TCliSession& session);
int CommandImport(TCliSession& session);
int CommandDiff(TCliSession& session);
int CommandReport(TCliSession& session);
