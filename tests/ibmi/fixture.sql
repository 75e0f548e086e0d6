-- What DB2 for i has and PostgreSQL lacks, for the test driver in front of the test database
-- (ImitationDriver.cpp), and the libraries of its data sources. Run by scripts/testdb.sh as the
-- superuser with -v login=<the test login>. Names are created unquoted: the driver shows
-- PostgreSQL's lower-case names in upper case, as DB2 stores unquoted names.

-- DB2's one-row table.
create schema sysibm;
create view sysibm.sysdummy1 as select 'Y'::char(1) as ibmreqd;
grant usage on schema sysibm to public;
grant select on sysibm.sysdummy1 to public;

-- The identity value that the last insert of this job generated, null before any. In
-- pg_catalog, which every search path holds, as DB2's built-in functions are on every path.
create function pg_catalog.identity_val_local() returns numeric language plpgsql volatile as $$
begin
    return lastval();
exception when object_not_in_prerequisite_state then
    return null;
end $$;

-- Libraries (the DBQ of each data source). A library created by CRTLIB journals nothing; an
-- SQL schema journals every table created in it (its QSQJRN journal): the driver treats a
-- schema or a table whose comment begins with JOURNALED as journaled.
create schema ibmi authorization :"login";
create schema ibmicmt0 authorization :"login";
create schema ibmiext authorization :"login";
create schema ibmijrn authorization :"login";
comment on schema ibmijrn is 'JOURNALED: an SQL schema, its tables journaled to QSQJRN';
